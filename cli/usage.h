// The banner and the usage screen.
#pragma once

#include <string_view>

// Every run prints this line first.
inline constexpr std::string_view banner_line =
    "Zelmor 1.01 Area maintenance for message and file areas\n";

// Shown after the banner and an empty line.
inline constexpr std::string_view usage_text =
    "Syntax: Zelmor MESSAGES SORT ALL\n"
    "        Zelmor MESSAGES SORT lower upper\n"
    "        Zelmor MESSAGES MOVE lower upper destination\n"
    "        Zelmor MESSAGES AREAS\n"
    "\n"
    "        Zelmor FILES SORT ALL\n"
    "        Zelmor FILES SORT lower upper\n"
    "        Zelmor FILES MOVE lower upper destination\n"
    "        Zelmor FILES AREAS\n";

void print_banner();
