// The HISTORY command: lists the kept states, newest first, and what each would bring back.
#pragma once

#include "rules/area_file.h"

// On standard output, a line a state: its number and name, when it was put aside and by which
// command where the index tells, its number of areas and how many of them differ from the area
// file now. Names that hold something else, and the old content a stopped run left, are told
// too. Nothing is changed.
void list_history(const AreaKind& kind);
