// CHECK's note of names that repeat, ignoring letter case, found on DOS in little memory and
// in passes along the area file, so that a file of 65,534 areas is judged as a small one is.
// Each named area gives a 64-bit digest of its folded name; the digests are gathered a share
// at a time (those whose digest falls in the pass's share), sorted in a DOS block, and each
// digest met more than once is a group, whose first area is marked. A last pass keeps the
// groups that come first in the order of their folded names, compared whole, and the areas of
// each, so that the groups shown are told by their names themselves.
#pragma once

#include "rules/area_file.h"

#include <stdint.h>

struct RepeatSearch;

// What the passes ask: the shares still to gather, and the last pass.
enum class RepeatPass { Gather, Pick, Done };

// Takes the memory for `named` named areas out of `checked`, in DOS blocks; refuses for memory
// where DOS cannot give the least of it.
RepeatSearch& start_repeat_search(const AreaKind& kind, uint32_t checked, uint32_t named);

RepeatPass next_repeat_pass(const RepeatSearch& search);

// Each named area of the pass, in the order of the file, areas counted from 0.
void see_repeat_name(RepeatSearch& search, uint32_t index, TextView name);

// Ends the pass: sorts and counts a share, or ends the last pass.
void end_repeat_pass(RepeatSearch& search);

// The notes on standard output, as the host build words them; then the memory goes back.
void tell_repeats(RepeatSearch& search);
