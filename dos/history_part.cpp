// ZELMOR.EXE's part for the history and the checks: UNDO, HISTORY and CHECK, entered from the
// first part with the same command words, which it reads again.
#include "dos/commands/area_check.h"
#include "dos/commands/area_undo.h"
#include "dos/commands/command_parts.h"
#include "dos/commands/history_listing.h"

void run_part_operation(const DosCommand& command) {
    if (command.operation == DosOperation::Check)
        return check_areas(*command.kind);
    if (command.operation == DosOperation::Undo)
        return undo_areas(*command.kind, command.range.lower, command.preview);
    list_history(*command.kind);
}
