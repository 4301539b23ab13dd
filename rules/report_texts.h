// The lines a run reports on standard error that both builds print alike: the end of a
// preview's report, the count of a listing, and the refusals of an RA that names no folder.
// A line built with numbers or paths is written into the caller's memory, without the tool's
// "Zelmor: " before it and without a line end.
#pragma once

#include "rules/area_file.h"
#include "rules/basic_types.h"
#include "rules/text_writer.h"

// The words that end every preview: of SORT, MOVE and UNDO after their summary, of AREAS after
// where the listing would go. They go to standard error, with what they end: a preview's standard
// output keeps the real command's words less the one that claims a write, so a log of standard
// output alone never records a write that was not made, and it takes no line that a script reading
// the command's output would take for its own.

inline constexpr TextView preview_end_text = "this was a preview: nothing was changed";

// What ends every refusal's problem, after the problem's own words.
inline constexpr TextView nothing_changed_words = "; nothing was changed";

// What a failure to open a file of the tool's other than the area file and the work file goes
// after: "Error opening MESSAGES.T02".
inline constexpr TextView open_error_words = "Error opening ";

// Zero-ended, as the DOS program's reports take their texts.
inline constexpr char ra_unset_text[] = "RA is not set; set RA to the host's system directory";
inline constexpr char ra_empty_text[] = "RA is empty; set RA to the host's system directory";

// Where another program wrote the area file while the run worked on it: what the file's name
// goes before, and what to do.
inline constexpr TextView changed_while_working_problem =
    "was changed by another program while Zelmor worked on it";
inline constexpr TextView changed_while_working_next_step =
    "the other program's change is kept; run the command again when the host is not writing its "
    "configuration";

// Before the whole path of a file that could not be opened or made, in the line after a
// failure.
inline constexpr TextView path_tried_words = "the path tried was ";

// Where a listing on standard output would have gone, in a preview's line.
inline constexpr TextView standard_output_words = "standard output";

// A preview's line of AREAS: where the listing would have gone.
void write_listing_preview(TextWriter& writer, TextView where);

// "listed 3 areas in " and the listing's whole path.
void write_listed(TextWriter& writer, uint64_t listed, TextView path);

// An area file's name that holds something other than a file, such as a folder: after the
// area file's name, and the next step.
inline constexpr TextView not_regular_problem_text = "is not a regular file";
inline constexpr TextView not_regular_area_file_step =
    "something other than a file stands at its name, such as a folder; move it aside and put the "
    "area file there";

// A file that another program, or another run, holds: after the file's name; and the next step,
// with the program that holds it where it is known.
inline constexpr TextView locked_problem_text =
    "is locked by another program or another run of Zelmor";
inline constexpr TextView unknown_holder_words = "the program that holds it";
void write_locked_next_step(TextWriter& writer, TextView holder);

// What is wrong with the folder RA names, where the area file could not be opened in it.
enum class SystemFolderProblem { Missing, NotAFolder };

// "RA names R:\HOST, which does not exist", or "..., which is not a folder".
void write_system_folder_problem(TextWriter& writer, TextView folder, SystemFolderProblem problem);

// What to do where RA names no folder that holds the area file.
void write_set_ra_step(TextWriter& writer, const AreaKind& kind);

// "there is no MESSAGES.RA in R:\HOST, the folder RA names; " and what to do.
void write_no_area_file_step(TextWriter& writer, const AreaKind& kind, TextView folder);
