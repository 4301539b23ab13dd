// Judging the kept states, and comparing and copying area files in pieces of 32 KiB.
#include "dos/engine/state_files.h"

#include "dos/engine/area_change.h"
#include "dos/engine/history_index.h"
#include "platform/dos/dos_report.h"
#include "rules/area_fitness.h"
#include "rules/report_texts.h"

namespace {
// At 32 KiB, an offset within a piece plus one more record still fits 16 bits, so the offset loops
// below do not wrap.
constexpr uint16_t piece_room = 32 * 1024;
} // namespace

[[noreturn]] static void fail_opening(const StateFile& state, DosError error) {
    MessageText text;
    add(text, open_error_words);
    add(text, state.name.text());
    fail(text.bytes, error);
}

// A file of whole records and at most as many areas as there are numbers is a state.
static StateFitness fitness_of_size(const AreaKind& kind, uint32_t size, StateProblem& problem) {
    // A size that is both cut short and too large is told as NotWhole, since that is tested first.
    // `problem` is left as it was for a fit size.
    const SizeFitness fitness = size_fitness(kind, size);
    if (fitness.cut_short == 0 && fitness.count <= most_areas)
        return StateFitness::Fit;
    problem = fitness.cut_short != 0 ? StateProblem::NotWhole : StateProblem::TooMany;
    return StateFitness::Unfit;
}

// Only a Fit state comes back with `file` open, and the caller then has it to close. After an
// Unfit size the handle is closed but its number stays in `file`, so `fitness` must be looked at
// first. `problem` means something only where the state is Unfit.
void open_state_file(const AreaKind& kind, size_t number, StateFile& state) {
    state.number = number;
    state.name = state_name(kind, number);
    system_file_path(state.name.text(), state.path, sizeof state.path);
    uint16_t attributes = 0;
    // The attributes are asked for before the open, so that a missing name and a folder are told
    // as results, and whatever the open then refuses ends the run.
    const DosError found = dos_get_attributes(state.path, attributes);
    state.fitness = StateFitness::Missing;
    if (found == DosError::FileNotFound || found == DosError::PathNotFound)
        return;
    if (found != DosError::None)
        fail_opening(state, found);
    // UNDO and HISTORY tell a folder as the host build tells what is no regular file.
    state.fitness = StateFitness::Unfit;
    // This answer stands for a folder; for a file that opens, the judgement of its size replaces
    // the fitness.
    state.problem = StateProblem::NotRegular;
    if (attributes & folder_attribute)
        return;
    const DosError opened =
        dos_open(state.path, OpenAccess::Read, OpenSharing::DenyWrite, state.file);
    if (opened != DosError::None)
        fail_opening(state, opened);
    if (const DosError error = dos_file_size(state.file, state.size); error != DosError::None)
        fail_with(kind.read_error_text, error);
    state.fitness = fitness_of_size(kind, state.size, state.problem);
    if (state.fitness != StateFitness::Fit)
        (void)dos_close(state.file);
}

void take_file_pieces(const AreaKind& kind, FilePieces& pieces) {
    // Rounded down to whole records, so that no record straddles two pieces: records of 200 bytes
    // would give 163 * 200 = 32,600 bytes. Both blocks get the same size, so one offset in them is
    // the same record position in both files.
    pieces.size = static_cast<uint16_t>(piece_room / kind.record_size * kind.record_size);
    pieces.first = far_block(pieces.size);
    pieces.second = far_block(pieces.size);
}

// The bytes of the piece that starts at `done`, of a file of `size` bytes.
static uint16_t piece_length(uint32_t size, uint32_t done, uint16_t room) {
    // Tested first because `size - done` is unsigned and would wrap once the shorter file has
    // ended. With a room of 32,600, a file of 40,000 bytes gives 32,600, then 7,400, then 0.
    if (done >= size)
        return 0;
    return size - done < room ? static_cast<uint16_t>(size - done) : room;
}

// Fills the piece from the file's current position, asking again after a short read. A length of 0
// makes no DOS call, which is how a file that has ended is passed over.
static void read_piece(const AreaKind& kind, DosHandle file, uint16_t segment, uint16_t length) {
    for (uint16_t done = 0; done < length;) {
        uint16_t got = 0;
        const DosError error =
            dos_read_far(file, {segment, done}, static_cast<uint16_t>(length - done), got);
        if (error != DosError::None)
            fail_with(kind.read_error_text, error);
        // The file ended before the size it was opened with; without this test the loop would
        // never finish.
        if (got == 0)
            fail_with(kind.read_error_text, DosError::ReadFault);
        done = static_cast<uint16_t>(done + got);
    }
}

// Pieces are read on from wherever the handle stands, so a file that was already read, by a
// compare for instance, must be set back first.
static void rewind(const AreaKind& kind, DosHandle file) {
    uint32_t position = 0;
    if (const DosError error = dos_seek(file, 0, SeekOrigin::Start, position);
        error != DosError::None)
        fail_with(kind.read_error_text, error);
}

namespace {
// One piece of each file, compared record by record.
struct PiecePair {
    uint16_t first_length;
    uint16_t second_length;
};
} // namespace

// Only whether two records are the same counts, so they are compared four bytes at a time.
static bool same_records(const unsigned char* first, const unsigned char* second, uint16_t size) {
    // `size` must be a multiple of four, or the last turn would take in bytes past the record.
    for (uint16_t at = 0; at < size; at = static_cast<uint16_t>(at + 4)) {
        uint32_t one = 0;
        uint32_t other = 0;
        __builtin_memcpy(&one, first + at, 4);
        __builtin_memcpy(&other, second + at, 4);
        if (one != other)
            return false;
    }
    return true;
}

static void compare_pieces(const AreaKind& kind, const FilePieces& pieces, PiecePair pair,
                           Summed summed, Comparison& comparison) {
    const uint16_t record_size = static_cast<uint16_t>(kind.record_size);
    unsigned char first[largest_record_size];
    unsigned char second[largest_record_size];
    // The longer of the two, so that records only one file has are visited and counted too.
    const uint16_t end = larger(pair.first_length, pair.second_length);
    for (uint16_t at = 0; at < end; at = static_cast<uint16_t>(at + record_size)) {
        const bool in_first = at < pair.first_length;
        const bool in_second = at < pair.second_length;
        if (in_first)
            far_copy_in(first, {pieces.first, at}, record_size);
        if (in_second)
            far_copy_in(second, {pieces.second, at}, record_size);
        // Summing record by record gives the same value as summing larger pieces, as long as each
        // part is whole four-byte words taken in file order.
        if (in_first && summed == Summed::First)
            comparison.first_sum = add_to_content_sum(comparison.first_sum, first, record_size);
        if (in_second && summed == Summed::Second)
            comparison.second_sum = add_to_content_sum(comparison.second_sum, second, record_size);
        // The length tests come first, so that a buffer still holding an earlier record is not
        // compared. Files of 3 and 5 records whose first 3 agree give 2 differing.
        if (!in_first || !in_second || !same_records(first, second, record_size))
            ++comparison.differing;
    }
}

void compare_area_files(const AreaKind& kind, const FilePieces& pieces, OpenAreaFile first,
                        OpenAreaFile second, Summed summed, Comparison& comparison) {
    // Earlier results are dropped here. The sum of a file that `summed` does not name stays at the
    // starting value and says nothing of its bytes.
    comparison = {0, content_sum_start, content_sum_start};
    rewind(kind, first.file);
    rewind(kind, second.file);
    const uint32_t total = larger(first.size, second.size);
    // `pieces` must have been filled by take_file_pieces: with a size of 0, `done` would never
    // advance.
    for (uint32_t done = 0; done < total; done += pieces.size) {
        const PiecePair pair = {piece_length(first.size, done, pieces.size),
                                piece_length(second.size, done, pieces.size)};
        read_piece(kind, first.file, pieces.first, pair.first_length);
        read_piece(kind, second.file, pieces.second, pair.second_length);
        compare_pieces(kind, pieces, pair, summed, comparison);
    }
}

// Closes the copy before deleting it, and ignores both results so that the error that led here is
// the one reported. It must be given a handle that is still open.
[[noreturn]] static void fail_copying(DosHandle copy, const char* path, DosError error) {
    (void)dos_close(copy);
    (void)dos_delete(path);
    fail_with(work_file_write_error_text, error);
}

static void write_pieces(const AreaKind& kind, const FilePieces& pieces, OpenAreaFile from,
                         DosHandle copy, const char* path) {
    // Only the first block is used; the second keeps what it held.
    for (uint32_t done = 0; done < from.size; done += pieces.size) {
        const uint16_t length = piece_length(from.size, done, pieces.size);
        read_piece(kind, from.file, pieces.first, length);
        uint16_t written = 0;
        const DosError error = dos_write_far(copy, {pieces.first, 0}, length, written);
        if (error != DosError::None)
            fail_copying(copy, path, error);
        // DOS tells a full disk by writing less than it was given.
        if (written != length)
            fail_copying(copy, path, DosError::DiskFull);
    }
}

void copy_area_file(const AreaKind& kind, const FilePieces& pieces, OpenAreaFile from,
                    const char* path) {
    // Done before the copy is created, so that a failed seek leaves no new file behind.
    rewind(kind, from.file);
    DosHandle copy = 0;
    if (const DosError error = dos_create(path, copy); error != DosError::None)
        fail_with(work_file_open_error_text, error);
    write_pieces(kind, pieces, from, copy, path);
    // Committed while the handle is still open, so that a write error DOS tells only now still
    // removes the copy.
    if (const DosError error = dos_commit(copy); error != DosError::None)
        fail_copying(copy, path, error);
    // A failed close does not go through fail_copying, which would close the same handle a second
    // time.
    if (const DosError error = dos_close(copy); error != DosError::None) {
        (void)dos_delete(path);
        fail_with(work_file_write_error_text, error);
    }
}
