// The history's index on DOS (MESSAGES.HIS, FILES.HIS): a line a kept state, newest first, in
// the host build's format. DOS keeps no serial number of a file, so a state is known by its
// content: the line's serial is a sum of the state's bytes, its size the state's, and its
// modification time the date and time DOS keeps of the file; the time it was put aside is DOS's
// clock, in seconds from 1970 as the local time of the machine.
#pragma once

#include "platform/dos/dos_calls.h"
#include "rules/area_history.h"

// A sum of a file's bytes, added a piece at a time; every piece but the last a multiple of four
// bytes long, as records and whole pieces of records are.
uint32_t add_to_content_sum(uint32_t sum, const void* bytes, size_t size);
constexpr uint32_t content_sum_start = 0x811c9dc5u;

// `size` bytes of far memory from `segment` added to the sum.
uint32_t add_far_to_content_sum(uint32_t sum, uint16_t segment, uint32_t size);

// DOS's clock now, in seconds from 1970 as if its local time were universal time, and such
// seconds as "2026-12-25 23:57:06".
int64_t seconds_now();
void write_clock_time(TextWriter& writer, int64_t seconds);

// The index as it was read: its text in a DOS block, or nothing where there is none.
struct IndexText {
    uint16_t segment = 0;
    uint16_t size = 0;
};

// Reads the index, or the whole new one that a run stopped in its writing left under its
// private name where the index's name is free. A missing index is no trouble; one that cannot
// be read is warned of, and its columns are then unknown. It is read into `block`, 8 KiB or more
// of DOS memory the run has done with, or where none is given (0) into a block asked of DOS.
void read_history_index(const AreaKind& kind, IndexText& index, uint16_t block);

// The first line that names the state, into `line` (its command kept in `command`); false
// where none does. Where `by_content` is Ignored, the sum is not compared.
enum class ContentMatch { Compared, Ignored };
bool find_state_line(const IndexText& index, const StateLine& state, ContentMatch match,
                     StateLine& line, char* command, size_t room);

// Writes the index anew, `newest` first and then the lines it held: under its private name,
// committed to the disk, closed, the old index removed and the new one renamed in. The index
// only names the columns of HISTORY, so what fails is a warning. It is read and made in
// `block`, `block_size` bytes (at least index_work_room) of DOS memory that the change no
// longer needs, such as its pieces' once the new file is written: a change that could be made
// within the memory DOS gave then never lacks any for its line.
constexpr uint16_t index_work_room = 24 * 1024;
void record_old_content(const AreaKind& kind, const StateLine& newest, uint16_t block,
                        uint16_t block_size);

// The line for an area file's old content, open as `file`, put aside now by `command`.
StateLine old_content_line(DosHandle file, uint32_t sum, uint32_t size, TextView command);
