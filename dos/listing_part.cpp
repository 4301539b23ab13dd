// ZELMOR.EXE's first part, which DOS enters: the front end, which hands each other command to
// its part, and AREAS.
#include "dos/commands/area_listing.h"
#include "dos/commands/command_parts.h"

void run_part_operation(const DosCommand& command) {
    list_areas(*command.kind, command.listing, command.preview);
}
