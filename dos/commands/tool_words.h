// The texts the DOS program prints whole: the banner, the usage, the short help and the words
// of the front end's refusals, the same bytes as the host build's.
#pragma once

#include "rules/basic_types.h"

inline constexpr TextView banner_line = "Zelmor 1.01 Area maintenance for message and file areas\n";

inline constexpr TextView usage_text = "Syntax: zelmor MESSAGES SORT ALL\n"
                                       "        zelmor MESSAGES SORT lower upper\n"
                                       "        zelmor MESSAGES MOVE lower upper destination\n"
                                       "        zelmor MESSAGES AREAS\n"
                                       "\n"
                                       "        zelmor FILES SORT ALL\n"
                                       "        zelmor FILES SORT lower upper\n"
                                       "        zelmor FILES MOVE lower upper destination\n"
                                       "        zelmor FILES AREAS\n";

inline constexpr TextView help_text =
    "        zelmor MESSAGES CHECK        zelmor FILES CHECK\n"
    "        zelmor MESSAGES UNDO [n]     zelmor FILES UNDO [n]\n"
    "        zelmor MESSAGES HISTORY      zelmor FILES HISTORY\n"
    "        zelmor MESSAGES AREAS -      zelmor FILES AREAS -\n"
    "        zelmor --dry-run (or -n) before any of these commands\n"
    "\n"
    "RA names the host's system folder, which holds MESSAGES.RA (message areas)\n"
    "and FILES.RA (file areas). An area's number is its place in that file.\n"
    "\n"
    "AREAS      lists the named areas, \"number name\" a line, in MAREAS.RA or\n"
    "           FAREAS.RA in the current folder; AREAS - on standard output.\n"
    "SORT       puts areas lower to upper (ALL: every area) in order of their\n"
    "           names, ignoring letter case, the range's empty areas last.\n"
    "MOVE       gives areas lower to upper the numbers from destination on. It\n"
    "           OVERWRITES the areas there; the places it leaves become empty.\n"
    "CHECK      reads the area file and tells what SORT or MOVE would refuse.\n"
    "UNDO       takes the last change back; run it again to redo. UNDO n puts\n"
    "           back kept state n (1 to 10); HISTORY lists the states.\n"
    "--dry-run  makes every check and tells what would change; no file is touched.\n"
    "\n"
    "SORT, MOVE and UNDO keep the area file as it was in MESSAGES.TMP (FILES.TMP),\n"
    "the nine before in MESSAGES.T02 to T10, and tell on standard error what changed.\n"
    "\n"
    "Exit status: 0 done or nothing to do; 1 refused or failed, with a message, and\n"
    "nothing changed. More: man zelmor\n";

inline constexpr TextView help_hint = "; see zelmor --help";
inline constexpr TextView lower_before_upper_message = "Lower area less than upper\n";
inline constexpr TextView sort_words_message =
    "SORT needs ALL, or a lower and an upper area number";
inline constexpr TextView move_words_message =
    "MOVE needs a lower, an upper and a destination area number";
inline constexpr TextView area_zero_message = "area numbers start at 1";
inline constexpr TextView area_zero_next_step = "there is no area 0: the first area is area 1";
inline constexpr TextView number_next_step = "see zelmor --help for the commands and their numbers";
inline constexpr TextView operation_missing_message =
    "AREAS, SORT, MOVE, CHECK, UNDO or HISTORY must follow the area kind";
inline constexpr TextView not_a_number_message =
    " is not an area number; area numbers are whole numbers from 1 to 65535, or -1 for the "
    "last area";
