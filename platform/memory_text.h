// The refusal for memory that ran out, in the same words in both builds. It is the platform's,
// below the rules, since each build's platform layer is where memory runs out and is reported.
#pragma once

inline constexpr char memory_refusal_text[] = "not enough memory; nothing was changed";

// What to do about it, the line after every report of it.
inline constexpr char memory_next_step_text[] =
    "free some memory, for example by ending other programs, and run the command again";
