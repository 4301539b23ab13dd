// CHECK's lines, which both builds print alike: what the area file holds, each problem that
// would make SORT or MOVE refuse it, the notes, and the verdict. Each is written into the
// caller's memory without a line end; the caller shows the whole line by the rule of
// rules/shown_text.h, since names and paths come from outside the tool.
#pragma once

#include "rules/area_file.h"
#include "rules/basic_types.h"
#include "rules/text_writer.h"

// How many groups of repeated names CHECK shows before it only counts the rest.
constexpr size_t repeats_shown = 5;

// "MESSAGES.RA holds 6 areas, 4 of them named".
void write_check_count(TextWriter& writer, const AreaKind& kind, uint64_t count, uint64_t named);

// "MESSAGES.RA area 2: the name length byte, 255, runs past the end of the 224-byte record".
void write_overlong_name(TextWriter& writer, const AreaKind& kind, uint64_t number,
                         unsigned length);

// "MESSAGES.RA area 2: the name holds a control character (code 9), which SORT refuses".
void write_control_character(TextWriter& writer, const AreaKind& kind, uint64_t number,
                             unsigned code);

// "only the first 65534 areas of MESSAGES.RA are checked".
void write_only_first_checked(TextWriter& writer, const AreaKind& kind);

// A group of repeated names: "note: MESSAGES.RA areas ", the numbers with their joints, and
// " have the same name, ignoring letter case: \"Pascal\"". The numbers may be thousands, so a
// caller may send the line out in its three parts.
void write_repeat_start(TextWriter& writer, const AreaKind& kind);
// What goes before the number at `index` of `count`: nothing, ", " or " and ".
TextView repeat_joint(size_t index, size_t count);
void write_repeat_end(TextWriter& writer, TextView name);

// "note: and 3 more names repeat".
void write_more_repeats(TextWriter& writer, uint64_t more);

// What stands at a state's name where the tool would keep or find a state: what UNDO refuses
// and what SORT and MOVE will not put the old content over.
enum class StateProblem { NotRegular, NotWhole, TooMany, Folder };

// "MESSAGES.TMP is not a whole number of 224-byte records" and the like.
void write_state_problem(TextWriter& writer, const AreaKind& kind, TextView name,
                         StateProblem problem);

// The work file's name taken by what is not a state: what stands there (write_state_problem),
// then why SORT and MOVE refuse.
inline constexpr TextView work_name_kept_words =
    ", and Zelmor keeps the old content under that name for UNDO";
inline constexpr TextView work_name_taken_check_words = ", so SORT and MOVE would refuse";
inline constexpr TextView work_name_taken_refusal_words =
    "; move it away, then run the command again; nothing was changed";

// A problem of the area file as CHECK tells it: the file's name, the problem, and these words.
inline constexpr TextView area_problem_check_words = ", so SORT and MOVE would refuse it";

// The notes of the work file: none there, one UNDO would refuse (the reason follows), one that
// holds the same areas, one that differs.
void write_no_work_file(TextWriter& writer, const AreaKind& kind);
// What the next run removes of a run stopped on the way, `name` a file of the tool's own.
void write_left_by_stopped_run(TextWriter& writer, TextView name);
inline constexpr TextView undo_would_refuse_words = "note: UNDO would refuse: ";
// What begins each of CHECK's notes.
inline constexpr TextView note_words = "note: ";
void write_work_file_same(TextWriter& writer, const AreaKind& kind);
void write_work_file_differs(TextWriter& writer, const AreaKind& kind, uint64_t differing);

// "MESSAGES.RA was changed after the command that made MESSAGES.TMP".
void write_changed_after_command(TextWriter& writer, const AreaKind& kind);

// Whether SORT and MOVE could take the file; the last line, and the status with it.
enum class CheckVerdict { BothTake, SortRefuses, BothRefuse };
void write_verdict(TextWriter& writer, const AreaKind& kind, CheckVerdict verdict);
