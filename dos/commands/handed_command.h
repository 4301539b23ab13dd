// The parsed command as the first part hands it to the part that carries it out, so that no
// later part reads the words again: plain numbers, since each part has its own rules table and
// texts at offsets of its own and no pointer of one part means anything in another.
#pragma once

#include "dos/commands/command_words.h"
#include "platform/dos/program_parts.h"

// In the first part: goes on in the part that carries out the command (see command_parts.h);
// where that is the first part, or where the part cannot be had, returns why.
PartEntry enter_command_part(const DosCommand& command);

// In a part entered by the first: the command the first part parsed.
void take_handed_command(DosCommand& command);
