// The kept states of an area file: the content each change replaced, newest first. State 1 is
// the kind's work file, so that a hand-typed rename of it over the area file still takes the
// last change back; the older ones bear the work file's base name and the numbers 02 to 10 as
// their extension, names that DOS can hold too. After every commit the chain moves up one:
// each state takes the next number, the oldest falls off the end, and the content just replaced
// becomes state 1. No I/O here: the names, the plan of that move and the index's lines.
#pragma once

#include "rules/area_file.h"
#include "rules/basic_types.h"
#include "rules/text_writer.h"

#if ZELMOR_HOSTED
#include <cstdint>
#include <string>
#include <vector>
#endif

// How many states are kept: state 1 and the nine before it.
constexpr size_t kept_state_count = 10;

// A name of the history's files, a DOS name of eight letters, a dot and three more at most.
struct ShortName {
    FixedArray<char, 12> letters{};
    size_t length = 0;

    TextView text() const {
        return {letters.data(), length};
    }
};

// The name of state `number` (1 to kept_state_count): MESSAGES.TMP, MESSAGES.T02 ... T10.
ShortName state_name(const AreaKind& kind, size_t number);

// The state a name is, or 0 for a name that is no state's.
size_t state_number_of(const AreaKind& kind, TextView name);

// What stands at a state's name: nothing, a state the tool kept, or something else, which the
// chain leaves where it is and never moves nor replaces.
enum class StateStanding { Missing, Kept, Foreign };

// What stands at each state's name; index 0 is state 1.
using ChainStanding = FixedArray<StateStanding, kept_state_count>;

// The renames that move the chain up after a commit: state `highest_moved` to the number above
// it, then each one below it, down to state 1; then the content just replaced takes state 1.
// `replaced` is the number whose old content goes with the first rename (0 for none): for a
// change, the oldest state, which falls off; for UNDO n, state n, which is live now.
struct ChainShift {
    size_t highest_moved = 0;
    size_t replaced = 0;
};

// `vacated` is the number that leaves the chain: for UNDO n, n; for a change, the last one.
// The move stops at the first gap below it, so that a run stopped halfway is continued where
// it stopped, and below anything that is not the tool's.
ChainShift plan_chain_shift(const ChainStanding& standing, size_t vacated);

// A salt of a private name carries the number its run vacates in its last digit, so that the
// run that finishes a stopped run's move takes the same plan. Both files of one run, the new
// area file and the old content, carry the same salt: the old content's name tells the new
// file's, and whether that one still stands tells whether the commit was made.
uint64_t salt_with_plan(uint64_t salt, size_t vacated);
size_t plan_of_salt(TextView salt_digits);

// One line of the history's index: a state as its file is identified (its serial number, size
// and modification time, which a rename keeps), when it was put aside and by which command.
// The command is a view of the line it was read from or of the text it is written from.
struct StateLine {
    uint64_t serial = 0;
    uint64_t size = 0;
    int64_t modified = 0;
    int64_t put_aside = 0;
    // The state's names_digest, 0 where it is not known.
    uint64_t names_digest = 0;
    TextView command;
};

// The command a line names, as the operator would type it again: "SORT ALL", "SORT 3 -1",
// "MOVE 1 2 8" (the upper area as the block ends, -1 told as the last area's number), "UNDO 2".
void write_sort_command(TextWriter& writer, uint16_t lower, uint16_t upper);
void write_move_command(TextWriter& writer, size_t lower, size_t upper, size_t destination);
void write_undo_command(TextWriter& writer, size_t number);

// "there is no MESSAGES.T03, so there is no state 3 to put back", or for state 1 that there is
// no copy of the area file as it was before; what stands at a state's name and is no state is
// told by check_texts.h's write_state_problem.
void write_missing_state(TextWriter& writer, TextView name, size_t number);

// What to do after UNDO refused state `number`: HISTORY's words, and for a missing state 1 that
// nothing was kept, for a file at a state's name that it stays.
enum class StateRefusal { Missing, NotAState };
void write_unfit_state_next_step(TextWriter& writer, const AreaKind& kind, size_t number,
                                 StateRefusal refusal);

// UNDO's summary: the state put back ("MESSAGES.RA and MESSAGES.TMP are exchanged: 5 areas
// differ", or for an older state "MESSAGES.T02 is put back as MESSAGES.RA; what it replaces
// becomes MESSAGES.TMP: ..."), and where the number of areas changes, "MESSAGES.RA goes from 9
// to 5 areas"; a preview's words say what would be.
void write_put_back_line(TextWriter& writer, const AreaKind& kind, TextView name, size_t number,
                         Preview preview, size_t differing);
void write_area_count_change(TextWriter& writer, const AreaKind& kind, Preview preview,
                             size_t old_count, size_t new_count);

// The warning where the index cannot be read or written: it only names HISTORY's columns.
enum class IndexTrouble { NotRead, NotWritten };
void write_index_warning(TextWriter& writer, const AreaKind& kind, IndexTrouble trouble);

// The most a line takes beside its command: five numbers, their blanks and the line end.
constexpr size_t state_line_numbers_room = 5 * 21 + 1;

// Writes the line with its line end into `out`, which holds `room` bytes; the length written,
// or 0 where it does not fit.
size_t format_state_line(const StateLine& line, char* out, size_t room);

// Reads a line without its line end; false where it does not parse, so that a damaged index
// only makes its columns unknown.
bool parse_state_line(TextView text, StateLine& line);

// The index holds no more lines than this; the rest of a longer one is not read.
constexpr size_t most_state_lines = 4 * kept_state_count;

// A digest of the names an area file's named areas bear, repeats counted, whatever their order:
// where the oldest state's digest is the area file's, every name it holds stands in the area
// file too, and the state need not be read before it falls off the end. Never 0.
uint64_t names_digest(const AreaKind& kind, const AreaRecords& areas);

// The index never grows past this; a larger file is not read.
constexpr size_t largest_index_size = 64 * 1024;

// The index's name beside the states: the work file's base name and HIS.
ShortName index_name(const AreaKind& kind);

#if ZELMOR_HOSTED

std::string state_file_name(const AreaKind& kind, std::size_t number);
std::string history_index_name(const AreaKind& kind);

// A line of the index as the host keeps it.
struct StateRecord {
    std::uint64_t serial = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t put_aside = 0;
    std::uint64_t names_digest = 0;
    std::string command;
};

// The index as text, a line a state, and read back; a line that does not parse is skipped.
std::string format_state_records(const std::vector<StateRecord>& records);
std::vector<StateRecord> parse_state_records(std::string_view text);

std::uint64_t names_digest(const AreaKind& kind, const AreaFileContent& areas);

#endif
