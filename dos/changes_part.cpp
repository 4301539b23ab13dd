// ZELMOR.EXE's part for the changes of an area file, SORT and MOVE, entered from the first part
// with the command it parsed.
#include "dos/commands/area_sorting.h"
#include "dos/commands/command_parts.h"

void run_part_operation(const DosCommand& command) {
    const DosRange& range = command.range;
    if (command.operation == DosOperation::Sort)
        sort_areas(*command.kind, range.lower, range.upper, command.preview);
    else
        move_areas(*command.kind, range.lower, range.upper, range.destination, command.preview);
}
