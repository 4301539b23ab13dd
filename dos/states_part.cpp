// ZELMOR.EXE's part for the kept states: UNDO and HISTORY, entered from the first part with the
// command it parsed.
#include "dos/commands/area_undo.h"
#include "dos/commands/command_parts.h"
#include "dos/commands/history_listing.h"

void run_part_operation(const DosCommand& command) {
    if (command.operation == DosOperation::Undo)
        return undo_areas(*command.kind, command.range.lower, command.preview);
    list_history(*command.kind);
}
