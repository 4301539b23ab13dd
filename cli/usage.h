// The banner, the usage screen, and the short help that --help adds to it.
#pragma once

#include "platform/report.h"

#include <string_view>

// Every run prints this line first.
inline constexpr std::string_view banner_line =
    "Zelmor 1.01 Area maintenance for message and file areas\n";

// Shown after the banner and an empty line.
inline constexpr std::string_view usage_text =
    "Syntax: zelmor MESSAGES SORT ALL\n"
    "        zelmor MESSAGES SORT lower upper\n"
    "        zelmor MESSAGES MOVE lower upper destination\n"
    "        zelmor MESSAGES AREAS\n"
    "\n"
    "        zelmor FILES SORT ALL\n"
    "        zelmor FILES SORT lower upper\n"
    "        zelmor FILES MOVE lower upper destination\n"
    "        zelmor FILES AREAS\n";

// Shown by --help after the usage and an empty line: what each command does, where its files
// are, how to take a command back, and what the exit status says.
inline constexpr std::string_view help_text =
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

void print_banner(Channel channel);
