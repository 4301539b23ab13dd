// The old areas in a DOS memory block and the new file written from them in pieces of 32 KiB.
// Every far access goes through platform/dos/far_memory.h, a record at a time, within its
// segment's window.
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
constexpr uint16_t piece_size = 32 * 1024;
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
    const DosError error = dos_open(path, OpenAccess::Read, OpenSharing::DenyAll, file);
    if (error != DosError::None)
        fail_to_open_area_file(kind, error, path);
}

static void read_into(const AreaKind& kind, DosHandle file, uint16_t segment, uint32_t size) {
    for (uint32_t done = 0; done < size;) {
        const uint32_t left = size - done;
        const uint16_t wanted = left < piece_size ? static_cast<uint16_t>(left) : piece_size;
        uint16_t got = 0;
        const DosError error = dos_read_far(file, far_address(segment, done), wanted, got);
        if (error != DosError::None)
            fail_with(kind.read_error_text, error);
        if (got == 0)
            fail_with(kind.read_error_text, DosError::ReadFault);
        done += got;
    }
}

void read_far_areas(const AreaKind& kind, FarAreas& areas) {
    areas.kind = &kind;
    open_for_change(kind, areas.file);
    uint32_t size = 0;
    if (const DosError error = dos_file_size(areas.file, size); error != DosError::None)
        fail_with(kind.read_error_text, error);
    refuse_taken_work_name(kind);
    refuse_unfit_size(kind, size);
    areas.as_read = stamp_of_area_file(kind, areas.file, size);
    areas.count = static_cast<uint32_t>(size / kind.record_size);
    areas.segment = far_block(size);
    areas.marks = far_block(areas.count);
    read_into(kind, areas.file, areas.segment, size);
    for (uint32_t index = 0; index < areas.count; ++index) {
        const FarAddress length = far_step(record_address(areas, index), name_length_offset);
        far_write_byte(far_address(areas.marks, index),
                       far_read_byte(length) != 0 ? named_mark : 0);
    }
}

FarAddress record_address(const FarAreas& areas, uint32_t index) {
    return far_address(areas.segment, index * static_cast<uint32_t>(areas.kind->record_size));
}

// Only the name's bytes are copied: a sort asks for names many times over.
size_t copy_name(const FarAreas& areas, uint32_t index, char* name) {
    const FarAddress record = record_address(areas, index);
    const size_t room = areas.kind->record_size - name_offset;
    const size_t length =
        smaller<size_t>(far_read_byte(far_step(record, name_length_offset)), room);
    far_copy_in(name, far_step(record, name_offset), static_cast<uint16_t>(length));
    return length;
}

static uint8_t mark_of(const FarAreas& areas, uint32_t index) {
    return far_read_byte(far_address(areas.marks, index));
}

static void add_mark(const FarAreas& areas, uint32_t index, uint8_t mark) {
    const FarAddress address = far_address(areas.marks, index);
    far_write_byte(address, static_cast<uint8_t>(far_read_byte(address) | mark));
}

// The new record at a position as it is written: the old one, its name length cleared where
// the naming says.
static void made_record(const FarAreas& areas, Source source, unsigned char* record) {
    far_copy_in(record, record_address(areas, static_cast<uint32_t>(source.area - 1)),
                static_cast<uint16_t>(areas.kind->record_size));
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
    far_copy_in(old, record_address(areas, position - 1),
                static_cast<uint16_t>(areas.kind->record_size));
    return compare_bytes(made, old, areas.kind->record_size) == 0;
}

static void walk_position(const FarAreas& areas, uint32_t position, Source source,
                          ChangeCounts& counts) {
    const uint32_t area = static_cast<uint32_t>(source.area - 1);
    const bool named_now = source.naming == Naming::Kept && (mark_of(areas, area) & named_mark);
    if (named_now) {
        add_mark(areas, area, placed_mark);
        if (source.area != position)
            ++counts.renumbered;
    }
    if (!named_now && position <= areas.count)
        add_mark(areas, position - 1, now_empty_mark);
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
    for (uint32_t index = 0; index < areas.count; ++index) {
        const uint8_t mark = mark_of(areas, index);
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
    for (uint32_t position = 1; position <= file.count; ++position)
        walk_position(areas, position, file.source_of(file.context, position), counts);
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
    uint16_t buffer = 0;
    uint16_t filled = 0;
};
} // namespace

[[noreturn]] static void fail_writing(NewFileWriting& writing, DosError error) {
    (void)dos_close(writing.handle);
    (void)dos_delete(writing.path);
    fail_with(work_file_write_error_text, error);
}

static void flush_piece(NewFileWriting& writing) {
    uint16_t written = 0;
    const DosError error =
        dos_write_far(writing.handle, {writing.buffer, 0}, writing.filled, written);
    if (error != DosError::None)
        fail_writing(writing, error);
    // DOS tells a full disk by writing less than it was given.
    if (written != writing.filled)
        fail_writing(writing, DosError::DiskFull);
    writing.filled = 0;
}

static void write_records(const FarAreas& areas, const NewAreaFile& file, NewFileWriting& writing) {
    const uint16_t record_size = static_cast<uint16_t>(areas.kind->record_size);
    const uint16_t whole_piece = static_cast<uint16_t>(piece_size / record_size * record_size);
    unsigned char record[largest_record_size];
    for (uint32_t position = 1; position <= file.count; ++position) {
        made_record(areas, file.source_of(file.context, position), record);
        far_copy_out({writing.buffer, writing.filled}, record, record_size);
        writing.filled = static_cast<uint16_t>(writing.filled + record_size);
        if (writing.filled == whole_piece)
            flush_piece(writing);
    }
    if (writing.filled != 0)
        flush_piece(writing);
}

static void write_new_file(const FarAreas& areas, const NewAreaFile& file,
                           NewFileWriting& writing) {
    char name[16];
    new_area_file_name(*areas.kind, name, sizeof name);
    system_file_path(name, writing.path, sizeof writing.path);
    writing.buffer = far_block(piece_size);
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
    record_old_content(
        *areas.kind,
        old_content_line(areas.file, add_far_to_content_sum(content_sum_start, areas.segment, size),
                         size, command));
    // DOS renames no file that is open where sharing is kept to.
    (void)dos_close(areas.file);
    commit_written_file(*areas.kind, writing.path, areas.as_read);
}
