// ZELMOR.EXE's part for the checks: CHECK, entered from the first part with the command it
// parsed.
#include "dos/commands/area_check.h"
#include "dos/commands/command_parts.h"

void run_part_operation(const DosCommand& command) {
    if (command.operation == DosOperation::Check)
        check_areas(*command.kind);
}
