// CHECK in the DOS build: what the area file holds, each problem that would make SORT or MOVE
// refuse it, the notes (names that repeat, what a stopped commit left, the work file) and the
// verdict, on standard output with the host build's words and status. It changes no file and
// settles no stopped commit: it says what the next run would do. The files are read in pieces
// of 32 KiB, in a few passes, so that a file of 65,534 areas takes no more memory than a small
// one's digests.
#pragma once

#include "rules/area_file.h"

// Ends the program with the verdict's status.
[[noreturn]] void check_areas(const AreaKind& kind);
