// The block move. The area file is read once into memory and checked before anything is written;
// the old content is kept in the work file, and the new layout is written from memory in one
// pass beside the area file and renamed over it.
#include "moving/move_areas.h"

#include "platform/durable_replace.h"
#include "platform/report.h"
#include "platform/system_paths.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Area numbers are held wider than 16 bits so that the end of the block cannot wrap.
struct Block {
    std::size_t lower = 0;
    std::size_t upper = 0;
    std::size_t destination = 0;

    std::size_t length() const {
        return upper - lower + 1;
    }
    std::size_t last_destination() const {
        return destination + length() - 1;
    }
};

struct OldAreas {
    std::vector<unsigned char> bytes;
    std::size_t count = 0;
};

enum class Naming { Kept, Cleared };

// The old area whose bytes a new position takes, and whether its name is cleared.
struct Source {
    std::size_t area = 0;
    Naming naming = Naming::Kept;
};

// A run of old areas that follow one another and keep their names, written in one go.
struct Run {
    std::size_t first_area = 0;
    std::size_t count = 0;
};

} // namespace

[[noreturn]] static void refuse_area_file(const AreaKind& kind, std::string_view what) {
    report_message(Channel::StandardError,
                   "Zelmor: " + std::string(kind.area_file_name) + " " + std::string(what) + "\n");
}

static OldAreas read_old_areas(const AreaKind& kind) {
    RecordStream areas = open_area_file(kind, OpenMode::Read);
    const std::size_t size = file_size_in_bytes(areas);
    if (size % kind.record_size != 0)
        refuse_area_file(kind, "is not a whole number of records of " +
                                   std::to_string(kind.record_size) + " bytes; nothing moved");
    OldAreas old;
    old.count = size / kind.record_size;
    if (old.count > most_areas)
        refuse_area_file(kind,
                         "holds more than " + std::to_string(most_areas) + " areas; nothing moved");
    old.bytes.resize(size);
    if (!read_records(areas, old.bytes))
        report_error(kind.read_error_text);
    close_records(areas);
    return old;
}

static void check_block(const Block& block, std::size_t area_count) {
    if (block.upper > area_count)
        report_message(Channel::StandardOutput, "Upper too large\n");
    if (block.last_destination() > most_areas)
        report_message(Channel::StandardError, "Zelmor: the moved areas would end at area " +
                                                   std::to_string(block.last_destination()) +
                                                   ", past area " + std::to_string(most_areas) +
                                                   "; nothing moved\n");
}

static Source source_of(std::size_t position, const Block& block, std::size_t old_count) {
    if (position >= block.destination && position <= block.last_destination())
        return {block.lower + (position - block.destination), Naming::Kept};
    const bool left_behind = position >= block.lower && position <= block.upper;
    // Towards the start, the positions left behind keep their own bytes under a cleared name.
    if (left_behind && block.destination < block.lower)
        return {position, Naming::Cleared};
    // Towards the end they carry the bytes of the area before the block, or of the last area
    // when the block starts at area 1, as the host's files have always had them.
    if (left_behind)
        return {block.lower == 1 ? old_count : block.lower - 1, Naming::Cleared};
    // The gap between the old end and a block moved past it is filled with copies of the last
    // area under a cleared name.
    if (position > old_count)
        return {old_count, Naming::Cleared};
    return {position, Naming::Kept};
}

static void write_run(RecordStream& file, const AreaKind& kind, const OldAreas& old, Run& run) {
    const std::size_t size = kind.record_size;
    if (run.count > 0)
        write_bytes(file.file, old.bytes.data() + (run.first_area - 1) * size, run.count * size);
    run.count = 0;
}

static void write_blank(RecordStream& file, const AreaKind& kind, const OldAreas& old,
                        std::size_t area) {
    AreaRecord blank;
    std::memcpy(blank.bytes.data(), old.bytes.data() + (area - 1) * kind.record_size,
                kind.record_size);
    blank.bytes[name_length_offset] = 0;
    write_record(file, record_bytes(kind, blank));
}

static void write_new_layout(RecordStream& file, const AreaKind& kind, const OldAreas& old,
                             const Block& block) {
    const std::size_t new_count = std::max(old.count, block.last_destination());
    Run run;
    for (std::size_t position = 1; position <= new_count; ++position) {
        const Source source = source_of(position, block, old.count);
        if (source.naming == Naming::Kept && run.count > 0 &&
            source.area == run.first_area + run.count) {
            ++run.count;
            continue;
        }
        write_run(file, kind, old, run);
        if (source.naming == Naming::Kept)
            run = {.first_area = source.area, .count = 1};
        else
            write_blank(file, kind, old, source.area);
    }
    write_run(file, kind, old, run);
}

static void write_work_copy(const AreaKind& kind, const OldAreas& old) {
    RecordStream work = open_work_file(kind, OpenMode::Write);
    write_bytes(work.file, old.bytes.data(), old.bytes.size());
    close_records(work);
}

static void replace_area_file(const AreaKind& kind, const OldAreas& old, const Block& block) {
    RecordStream new_file = open_new_area_file(kind);
    write_new_layout(new_file, kind, old, block);
    replace_durably(new_file, system_file_path(kind.area_file_name), kind.replace_error_text);
}

void move_areas(const AreaKind& kind, std::uint16_t lower, std::uint16_t upper,
                std::uint16_t destination) {
    const Block block = {.lower = lower, .upper = upper, .destination = destination};
    const OldAreas old = read_old_areas(kind);
    check_block(block, old.count);
    write_work_copy(kind, old);
    replace_area_file(kind, old, block);
}
