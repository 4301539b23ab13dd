// What every part of the DOS program does with its command, as the host build's entry does: the
// banner first, then the one operation; and the console helpers the first part's answers to
// its words use too.
#pragma once

#include "dos/commands/command_words.h"
#include "platform/dos/console.h"

ConsoleBuffer& console_of(DosChannel channel);

// Line feeds in `text` go out as CR LF.
void put_view(ConsoleBuffer& console, TextView text);

// Prints the text on its channel and the next step on standard error, as they are, and ends the
// run with the failure status.
[[noreturn]] void refuse_verbatim(const DosText& text, const DosText& next_step);

void show_banner(DosChannel channel);

// Prints the banner and carries out the command, which must be the running part's; its result
// is the exit status.
int run_command(const DosCommand& command);
