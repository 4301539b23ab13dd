// The texts both front ends print about their words: the banner, the usage screen, the short
// help, the refusals of the words with their next steps and the "nothing to do" lines. A text
// built with numbers or typed words is written into the caller's memory, without the tool's
// "Zelmor: " before it and without a line end, which each front end adds its own way.
#pragma once

#include "rules/basic_types.h"
#include "rules/command_words.h"
#include "rules/text_writer.h"

// Every run prints this line first.
inline constexpr TextView banner_line = "Zelmor 1.01 Area maintenance for message and file areas\n";

// Shown after the banner and an empty line.
inline constexpr TextView usage_text = "Syntax: zelmor MESSAGES SORT ALL\n"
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

// Ends every refusal of a word, which the help explains.
inline constexpr TextView help_hint_words = "; see zelmor --help";

// The host's earlier tools printed this on standard output, with its line end, and operators'
// scripts look for it there; the next step says which numbers were meant.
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

// What a word that is no option the tool has is, where it stands.
inline constexpr TextView extra_word = "extra word";
inline constexpr TextView unknown_kind = "unknown area kind";
inline constexpr TextView unknown_operation = "unknown operation";

// `what` (extra_word, unknown_kind, unknown_operation) and the typed word.
void write_word_refusal(TextWriter& writer, TextView what, TextView word);

enum class OptionKnown { Known, Unknown };

// An option where a kind, an operation or a word past the command stands: one the tool has
// belongs at the start; any other is most likely a typo of one.
void write_option_refusal(TextWriter& writer, TextView word, OptionKnown known);

// The next steps of SORT and MOVE without their range words, for the kind's command name.
void write_sort_example(TextWriter& writer, TextView kind_name);
void write_move_example(TextWriter& writer, TextView kind_name);

void write_not_a_number(TextWriter& writer, TextView word);

// UNDO's word that is no kept state's number.
void write_not_a_state(TextWriter& writer, TextView word, TextView kind_name);

// --dry-run or -n with nothing after it.
void write_preview_alone(TextWriter& writer, TextView word);

// The host's text names neither number, so the line after it does.
void write_lower_above_upper_next_step(TextWriter& writer, uint16_t lower, uint16_t upper);

// Why a SORT or MOVE of these numbers ends at once; for MOVE, `upper` is the lower area where
// no upper was given.
void write_nothing_to_do(TextWriter& writer, Operation operation, uint16_t lower, uint16_t upper);
