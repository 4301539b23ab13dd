// The entry of every part of ZELMOR.EXE after the first: the first part has parsed the words
// and handed the command over, so this part holds no parser and no refusal of the words. It
// runs at the PSP's segment, moved there by the first, and its start-up has already cut the
// program's memory to its own 64 KiB.
#include "dos/commands/front_end.h"
#include "dos/commands/handed_command.h"
#include "dos/runtime.h"
#include "platform/dos/break_handlers.h"

int dos_main() {
    static DosCommand command;
    take_handed_command(command);
    take_break_handlers();
    return run_command(command);
}
