// ZELMOR.EXE's part for SORT, entered from the first part with the command it parsed: the sort's
// loops over its keys are inlined, which the part that carries MOVE has no room for.
#include "dos/commands/area_sorting.h"
#include "dos/commands/command_parts.h"

void run_part_operation(const DosCommand& command) {
    const DosRange& range = command.range;
    sort_areas(*command.kind, range.lower, range.upper, command.preview);
}
