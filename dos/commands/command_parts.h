// Which part of ZELMOR.EXE carries out each operation. Every part holds the front end, so each
// reads the words itself; the commands are spread over the parts so that each part's code,
// data and stack fit its 64 KiB.
#pragma once

#include "dos/commands/command_words.h"

#include <stdint.h>

// Changes holds MOVE; History holds CHECK, which judges the history's files; States puts kept
// states back and lists them (UNDO, HISTORY); Sorting holds SORT, whose sort has a part to
// itself so that its loops over the keys can be made for speed rather than size.
enum class CommandPart : uint8_t { Listing = 0, Changes = 1, History = 2, States = 3, Sorting = 4 };

CommandPart part_of(DosOperation operation);

// What the running part does for the operations it carries: defined once in each part.
void run_part_operation(const DosCommand& command);
