// ZELMOR.EXE's part for MOVE, entered from the first part with the command it parsed; SORT has
// a part of its own (dos/sorting_part.cpp), which shares its source.
#include "dos/commands/area_sorting.h"
#include "dos/commands/command_parts.h"

void run_part_operation(const DosCommand& command) {
    const DosRange& range = command.range;
    move_areas(*command.kind, range.lower, range.upper, range.destination, command.preview);
}
