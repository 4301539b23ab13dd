// ZELMOR.EXE's part for the history and the checks: UNDO, HISTORY and CHECK, entered from the
// first part with the same command words, which it reads again.
#include "dos/commands/area_check.h"
#include "dos/commands/command_parts.h"

// The front end refuses UNDO and HISTORY before they get here, until the DOS build does them.
void run_part_operation(const DosCommand& command) {
    if (command.operation == DosOperation::Check)
        check_areas(*command.kind);
}
