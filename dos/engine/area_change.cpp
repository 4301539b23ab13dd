// The old areas in one extended memory block or one DOS memory block, and the new file written
// from them in pieces. In conventional memory every far access goes through
// platform/dos/far_memory.h, a record at a time, or for the marks a checked window at a time,
// within its segment's window; in extended memory records move through the XMS driver, a run of
// neighbouring records a move, into the pieces.
#include "dos/engine/area_change.h"

#include "dos/engine/area_commit.h"
#include "dos/engine/area_folder.h"
#include "dos/engine/history_index.h"
#include "dos/engine/stopped_commit.h"
#include "dos/engine/work_file_name.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_report.h"
#include "rules/area_fitness.h"
#include "rules/area_history.h"
#include "rules/shown_text.h"

namespace {
// A DOS call costs the same in DOSBox whatever it moves, so the file is read in pieces of as
// many whole records as one call moves within a segment's window; the new file is written from
// a block of that size where the records lie in extended memory. In conventional memory they
// are read straight where they stay, and the new file's smaller piece leaves more of it to them.
constexpr uint16_t most_piece_size = 0xFFF0;
constexpr uint16_t small_piece_size = 32 * 1024;
// The history's index is made in the pieces' block once the new file is written.
static_assert(small_piece_size >= index_work_room && most_piece_size >= index_work_room);
constexpr uint16_t mark_share_size = 256;
constexpr uint8_t named_mark = 1;
constexpr uint8_t placed_mark = 2;
constexpr uint8_t now_empty_mark = 4;
// What DOS gives at most below 1 MiB, in bytes: a larger block is never asked for.
constexpr uint32_t most_conventional_bytes = 640UL * 1024;
} // namespace

uint16_t far_block(uint32_t bytes) {
    if (bytes > most_conventional_bytes)
        refuse_for_memory();
    uint16_t segment = 0;
    uint16_t largest = 0;
    const uint16_t paragraphs = static_cast<uint16_t>((bytes + 15) / 16);
    if (dos_allocate(paragraphs == 0 ? 1 : paragraphs, segment, largest) != DosError::None)
        refuse_for_memory();
    return segment;
}

void refuse_unfit_size(const AreaKind& kind, uint32_t size) {
    const SizeFitness fitness = size_fitness(kind, size);
    for (const SizeProblem problem : size_problem_order) {
        if (!has_size_problem(fitness, problem))
            continue;
        MessageText refusal;
        add_written(refusal,
                    [&](TextWriter& writer) { write_size_refusal(writer, kind, problem); });
        MessageText next_step;
        add_written(next_step, [&](TextWriter& writer) {
            write_size_next_step(writer, kind, fitness, problem);
        });
        flush_console(console_output);
        warn(refusal.bytes);
        refuse(next_step.bytes);
    }
}

void open_for_change(const AreaKind& kind, DosHandle& file) {
    char path[path_room];
    system_file_path(kind.area_file_name, path, sizeof path);
    DosError error = dos_open(path, OpenAccess::Read, OpenSharing::DenyAll, file);
    // Asked only of a file that opened, so that a missing file or one another program holds is
    // told as it was.
    if (error == DosError::None && is_read_only(path))
        error = DosError::AccessDenied;
    if (error != DosError::None)
        fail_to_open_area_file(kind, error, path);
}

namespace {
// The extended memory block this run holds, handed back however the run ends: DOS frees the
// program's conventional memory with it, but not what the XMS driver gave.
struct HeldExtended {
    XmsDriver driver;
    uint16_t handle = 0;
};
HeldExtended held_extended;
} // namespace

static void release_extended() {
    (void)xms_release(held_extended.driver, held_extended.handle);
}

[[noreturn]] static void refuse_broken_move(XmsError error) {
    flush_console(console_output);
    MessageText text;
    add(text, "internal error: the XMS driver failed a move with error ");
    add_number(text, static_cast<uint32_t>(error));
    refuse(text.bytes);
}

static XmsError try_move(const FarAreas& areas, uint32_t offset, FarAddress conventional,
                         uint32_t length, Direction direction) {
    const XmsPlace extended = {areas.extended, offset};
    const XmsPlace near = conventional_place(conventional);
    return direction == Direction::ToExtended ? xms_move(areas.driver, length, near, extended)
                                              : xms_move(areas.driver, length, extended, near);
}

void move_extended(const FarAreas& areas, uint32_t offset, FarAddress conventional, uint32_t length,
                   Direction direction) {
    if (const XmsError error = try_move(areas, offset, conventional, length, direction);
        error != XmsError::None)
        refuse_broken_move(error);
}

// The records in extended memory where a driver gives a block for them and the spare bytes; in
// a DOS block otherwise, or the memory refusal.
static void place_records(FarAreas& areas, uint32_t size, uint16_t spare_per_area) {
    const uint32_t bytes = size + areas.count * spare_per_area;
    const uint32_t kilobytes = (bytes + 1023) / 1024;
    uint16_t handle = 0;
    if (find_xms(areas.driver) &&
        xms_allocate(areas.driver, static_cast<uint16_t>(kilobytes == 0 ? 1 : kilobytes), handle) ==
            XmsError::None) {
        held_extended = {areas.driver, handle};
        set_program_end_hook(release_extended);
        areas.store = AreaStore::Extended;
        areas.extended = handle;
        areas.spare_offset = size;
        areas.piece_size = most_piece_size;
        return;
    }
    areas.store = AreaStore::Conventional;
    areas.segment = far_block(size);
    areas.piece_size = small_piece_size;
}

static void read_fully(const AreaKind& kind, DosHandle file, FarAddress at, uint16_t wanted) {
    for (uint16_t done = 0; done < wanted;) {
        uint16_t got = 0;
        const DosError error =
            dos_read_far(file, far_step(at, done), static_cast<uint16_t>(wanted - done), got);
        if (error != DosError::None)
            fail_with(kind.read_error_text, error);
        if (got == 0)
            fail_with(kind.read_error_text, DosError::ReadFault);
        done = static_cast<uint16_t>(done + got);
    }
}

// The marks of a share of the piece's records, made in the program's segment, since FS reaches
// one block at a time.
static void mark_share(const FarAreas& areas, FarAddress records, uint32_t first, uint16_t count) {
    const uint16_t record_size = static_cast<uint16_t>(areas.kind->record_size);
    uint8_t marks[mark_share_size];
    const FarWindowByte* length = open_far_window(records, uint32_t{count} * record_size);
    length += name_length_offset;
    for (uint16_t index = 0; index < count; ++index, length += record_size)
        marks[index] = *length != 0 ? named_mark : 0;
    far_copy_out(far_address(areas.marks, first), marks, count);
}

static void mark_named(const FarAreas& areas, FarAddress records, uint32_t first, uint16_t count) {
    const uint16_t record_size = static_cast<uint16_t>(areas.kind->record_size);
    for (uint16_t done = 0; done < count; done = static_cast<uint16_t>(done + mark_share_size)) {
        const uint16_t share =
            smaller<uint16_t>(static_cast<uint16_t>(count - done), mark_share_size);
        mark_share(areas, far_step(records, uint32_t{done} * record_size), first + done, share);
    }
}

// Whole records a piece, so that no record is cut between two.
static uint16_t whole_piece(const AreaKind& kind, uint16_t size) {
    return static_cast<uint16_t>(size / kind.record_size * kind.record_size);
}

// Pieces of whole records are whole words of the index's sum, so it is the same taken piece by
// piece as taken whole.
static void read_records(FarAreas& areas, uint32_t size) {
    const uint16_t piece = whole_piece(*areas.kind, most_piece_size);
    const bool extended = areas.store == AreaStore::Extended;
    areas.content_sum = content_sum_start;
    for (uint32_t done = 0; done < size; done += piece) {
        const uint16_t length = static_cast<uint16_t>(smaller<uint32_t>(size - done, piece));
        const FarAddress at =
            extended ? FarAddress{areas.piece, 0} : far_address(areas.segment, done);
        read_fully(*areas.kind, areas.file, at, length);
        const uint32_t first_area = done / areas.kind->record_size;
        const auto count = static_cast<uint16_t>(length / areas.kind->record_size);
        mark_named(areas, at, first_area, count);
        if (areas.piece_seen != nullptr)
            areas.piece_seen(areas.piece_context, at, first_area, count);
        if (!extended)
            continue;
        areas.content_sum = add_far_to_content_sum(areas.content_sum, areas.piece, length);
        move_extended(areas, done, at, length, Direction::ToExtended);
    }
    if (!extended)
        areas.content_sum = add_far_to_content_sum(content_sum_start, areas.segment, size);
}

void read_far_areas(const AreaKind& kind, FarAreas& areas, uint16_t spare_per_area) {
    areas.kind = &kind;
    open_for_change(kind, areas.file);
    uint32_t size = 0;
    if (const DosError error = dos_file_size(areas.file, size); error != DosError::None)
        fail_with(kind.read_error_text, error);
    refuse_taken_work_name(kind);
    refuse_unfit_size(kind, size);
    areas.as_read = stamp_of_area_file(kind, areas.file, size);
    areas.count = static_cast<uint32_t>(size / kind.record_size);
    areas.marks = far_block(areas.count);
    place_records(areas, size, spare_per_area);
    areas.piece = far_block(areas.piece_size);
    read_records(areas, size);
}

// `length` bytes of a record from `offset` on, into the program's segment; in extended memory
// rounded up to an even count, which `target` must have room for and the record must hold.
static void fetch_record_bytes(const FarAreas& areas, uint32_t index, uint16_t offset,
                               uint16_t length, void* target) {
    const uint32_t at = index * static_cast<uint32_t>(areas.kind->record_size) + offset;
    if (areas.store == AreaStore::Conventional) {
        far_copy_in(target, far_address(areas.segment, at), length);
        return;
    }
    move_extended(areas, at, near_as_far(target), (length + 1u) & ~1u, Direction::FromExtended);
}

bool is_named(const FarAreas& areas, uint32_t index) {
    return (far_read_byte(far_address(areas.marks, index)) & named_mark) != 0;
}

// Only the name's bytes are fetched, from its length byte on, which makes the count even: a
// sort asks for names many times over, and most names take the first fetch alone.
size_t copy_name(const FarAreas& areas, uint32_t index, char* name) {
    constexpr uint16_t first_fetch = 32;
    unsigned char bytes[largest_record_size];
    fetch_record_bytes(areas, index, name_length_offset, first_fetch, bytes);
    const size_t room = areas.kind->record_size - name_offset;
    const size_t length = smaller<size_t>(bytes[0], room);
    if (length + 1 > first_fetch)
        fetch_record_bytes(areas, index, name_length_offset, static_cast<uint16_t>(length + 1),
                           bytes);
    __builtin_memcpy(name, bytes + 1, length);
    return length;
}

// The marks, a byte an area from the start of their block, one window for every count; walked
// through FS, as the walks ask for them tens of thousands of times.
static FarWindowByte* open_marks(const FarAreas& areas) {
    return open_far_window_to_write({areas.marks, 0}, areas.count);
}

// The new record at a position as it is written: the old one, its name length cleared where
// the naming says.
static void made_record(const FarAreas& areas, Source source, unsigned char* record) {
    fetch_record_bytes(areas, static_cast<uint32_t>(source.area - 1), 0,
                       static_cast<uint16_t>(areas.kind->record_size), record);
    if (source.naming == Naming::Cleared)
        record[name_length_offset] = 0;
}

static bool same_record(const FarAreas& areas, uint32_t position, Source source) {
    if (position > areas.count)
        return false;
    if (source.area == position && source.naming == Naming::Kept)
        return true;
    unsigned char made[largest_record_size];
    unsigned char old[largest_record_size];
    made_record(areas, source, made);
    fetch_record_bytes(areas, position - 1, 0, static_cast<uint16_t>(areas.kind->record_size), old);
    return compare_bytes(made, old, areas.kind->record_size) == 0;
}

static void walk_position(const FarAreas& areas, FarWindowByte* marks, uint32_t position,
                          Source source, ChangeCounts& counts) {
    const uint32_t area = static_cast<uint32_t>(source.area - 1);
    const bool named_now = source.naming == Naming::Kept && (marks[area] & named_mark);
    if (named_now) {
        marks[area] = static_cast<uint8_t>(marks[area] | placed_mark);
        if (source.area != position)
            ++counts.renumbered;
    }
    if (!named_now && position <= areas.count)
        marks[position - 1] = static_cast<uint8_t>(marks[position - 1] | now_empty_mark);
    // Last, since fetching the records loads FS for them.
    if (counts.sameness == Sameness::Same && !same_record(areas, position, source))
        counts.sameness = Sameness::Differs;
}

static void note_emptied(ChangeCounts& counts, size_t number, size_t& last_emptied) {
    const bool continues_run = last_emptied != 0 && last_emptied + 1 == number;
    ++counts.emptied;
    last_emptied = number;
    AreaNumbers* runs = counts.first_emptied.data();
    const size_t run_count = counts.first_emptied_count;
    if (continues_run && run_count > 0 && runs[run_count - 1].last + 1 == number)
        runs[run_count - 1].last = number;
    else if (!continues_run && run_count < named_in_summary)
        runs[counts.first_emptied_count++] = {number, number};
}

static void find_lost_and_left(const FarAreas& areas, ChangeCounts& counts) {
    size_t last_emptied = 0;
    const FarWindowByte* marks = open_marks(areas);
    for (uint32_t index = 0; index < areas.count; ++index) {
        const uint8_t mark = marks[index];
        if ((mark & named_mark) == 0)
            continue;
        if ((mark & placed_mark) && (mark & now_empty_mark))
            note_emptied(counts, index + 1, last_emptied);
        if (mark & placed_mark)
            continue;
        ++counts.overwritten;
        if (counts.first_overwritten_count < named_in_summary)
            counts.first_overwritten[counts.first_overwritten_count++] = index + 1;
    }
}

void count_far_changes(const FarAreas& areas, const NewAreaFile& file, ChangeCounts& counts) {
    counts = ChangeCounts{};
    for (uint32_t position = 1; position <= file.count; ++position) {
        const Source source = file.source_of(file.context, position);
        // The source may have reached far memory itself, so FS is loaded again for the marks.
        walk_position(areas, open_marks(areas), position, source, counts);
    }
    counts.old_count = areas.count;
    counts.new_count = file.count;
    if (counts.new_count != counts.old_count)
        counts.sameness = Sameness::Differs;
    find_lost_and_left(areas, counts);
}

namespace {
// The new file in progress under its private name.
struct NewFileWriting {
    char path[path_room] = {};
    DosHandle handle = 0;
    uint16_t filled = 0;
};

// Neighbouring old areas that go into the piece one after another, with the same naming.
struct RecordRun {
    uint32_t first = 0;
    uint16_t count = 0;
    Naming naming = Naming::Kept;
};
} // namespace

[[noreturn]] static void fail_writing(NewFileWriting& writing, DosError error) {
    (void)dos_close(writing.handle);
    (void)dos_delete(writing.path);
    fail_with(work_file_write_error_text, error);
}

static void flush_piece(const FarAreas& areas, NewFileWriting& writing) {
    uint16_t written = 0;
    const DosError error = dos_write_far(writing.handle, {areas.piece, 0}, writing.filled, written);
    if (error != DosError::None)
        fail_writing(writing, error);
    // DOS tells a full disk by writing less than it was given.
    if (written != writing.filled)
        fail_writing(writing, DosError::DiskFull);
    writing.filled = 0;
}

// The run's records into the piece: one driver move from extended memory, a record at a time
// from conventional memory; then the names cleared where the naming says.
static void place_run(const FarAreas& areas, NewFileWriting& writing, const RecordRun& run) {
    const uint16_t record_size = static_cast<uint16_t>(areas.kind->record_size);
    const FarAddress target = {areas.piece, writing.filled};
    const uint32_t first_byte = run.first * record_size;
    if (areas.store == AreaStore::Extended) {
        const XmsError error = try_move(areas, first_byte, target,
                                        uint32_t{run.count} * record_size, Direction::FromExtended);
        if (error != XmsError::None) {
            (void)dos_close(writing.handle);
            (void)dos_delete(writing.path);
            refuse_broken_move(error);
        }
    }
    // A run moved whole with its names kept is done: the most of a MOVE's records.
    const bool by_record = areas.store == AreaStore::Conventional || run.naming == Naming::Cleared;
    unsigned char record[largest_record_size];
    for (uint16_t index = 0; by_record && index < run.count; ++index) {
        const FarAddress at = far_step(target, uint32_t{index} * record_size);
        if (areas.store == AreaStore::Conventional) {
            far_copy_in(record,
                        far_address(areas.segment, first_byte + uint32_t{index} * record_size),
                        record_size);
            far_copy_out(at, record, record_size);
        }
        if (run.naming == Naming::Cleared)
            far_write_byte(far_step(at, name_length_offset), 0);
    }
    writing.filled = static_cast<uint16_t>(writing.filled + run.count * record_size);
}

// Whether the position's old area continues the run, with room for it in the piece.
static bool continues_run(const RecordRun& run, Source source, uint16_t room) {
    return run.count > 0 && run.count < room && source.naming == run.naming &&
           source.area - 1 == run.first + run.count;
}

static void write_records(const FarAreas& areas, const NewAreaFile& file, NewFileWriting& writing) {
    const uint16_t record_size = static_cast<uint16_t>(areas.kind->record_size);
    const uint16_t piece = whole_piece(*areas.kind, areas.piece_size);
    RecordRun run;
    for (uint32_t position = 1; position <= file.count; ++position) {
        const Source source = file.source_of(file.context, position);
        const uint16_t room = static_cast<uint16_t>((piece - writing.filled) / record_size);
        if (continues_run(run, source, room)) {
            ++run.count;
            continue;
        }
        if (run.count > 0)
            place_run(areas, writing, run);
        if (writing.filled == piece)
            flush_piece(areas, writing);
        run = {static_cast<uint32_t>(source.area - 1), 1, source.naming};
    }
    if (run.count > 0)
        place_run(areas, writing, run);
    if (writing.filled != 0)
        flush_piece(areas, writing);
}

static void write_new_file(const FarAreas& areas, const NewAreaFile& file,
                           NewFileWriting& writing) {
    char name[16];
    new_area_file_name(*areas.kind, name, sizeof name);
    system_file_path(name, writing.path, sizeof writing.path);
    if (const DosError error = dos_create(writing.path, writing.handle); error != DosError::None)
        fail_with(work_file_open_error_text, error);
    write_records(areas, file, writing);
    if (const DosError error = dos_commit(writing.handle); error != DosError::None)
        fail_writing(writing, error);
    if (const DosError error = dos_close(writing.handle); error != DosError::None) {
        (void)dos_delete(writing.path);
        fail_with(work_file_write_error_text, error);
    }
}

void commit_new_file(const FarAreas& areas, const NewAreaFile& file, TextView command) {
    NewFileWriting writing;
    write_new_file(areas, file, writing);
    const uint32_t size = areas.count * static_cast<uint32_t>(areas.kind->record_size);
    // The pieces' block has done its work, and the index takes it.
    record_old_content(*areas.kind, old_content_line(areas.file, areas.content_sum, size, command),
                       areas.piece, areas.piece_size);
    // DOS renames no file that is open where sharing is kept to.
    (void)dos_close(areas.file);
    commit_written_file(*areas.kind, writing.path, areas.as_read);
}
