// The fixed words of HISTORY's listing, which both builds print alike: the heading's end, the
// columns, a state's line where the file is no state the tool kept, and the last line's step.
#pragma once

#include "rules/basic_types.h"

// After "MESSAGES.RA holds 12 areas".
inline constexpr TextView history_heading_words = "; the states kept, newest first:";
inline constexpr TextView history_columns_text =
    "state  file          put aside            areas  differ  command";
// Before what makes the file no kept state.
inline constexpr TextView not_kept_state_words = "not a state Zelmor kept: ";
// After "zelmor MESSAGES".
inline constexpr TextView undo_state_step_words = " UNDO n puts state n back";
