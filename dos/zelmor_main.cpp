// ZELMOR.EXE: the command words as DOS gives them, read by the same front end as the host
// build's words and carried out over the DOS platform layer.
#include "dos/commands/front_end.h"
#include "dos/runtime.h"

int dos_main() {
    static CommandWords words;
    read_command_words(words);
    return run_command_words(words);
}
