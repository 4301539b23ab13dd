// The entry of every part of ZELMOR.EXE after the first: the first part has parsed the words
// and handed the command over, so this part holds no parser and no refusal of the words.
#include "dos/commands/front_end.h"
#include "dos/commands/handed_command.h"
#include "dos/runtime.h"

int dos_main() {
    static DosCommand command;
    take_handed_command(command);
    // The part above this one is never run, so its memory goes back to DOS.
    enter_command_part(command);
    return run_command(command);
}
