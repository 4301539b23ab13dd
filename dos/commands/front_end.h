// The DOS program's entry after the start-up: parses the command words, prints the banner and
// either stops as the parse says or carries out the one operation they name, as the host
// build's entry does. It is every part's dos_main.
#pragma once

#include "platform/dos/program_context.h"

int run_command_words(const CommandWords& words);
