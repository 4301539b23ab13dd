// The area sort. The area file is read once into memory and every check that can refuse the
// sort is made before any file is written. The named areas of the range go to the work file
// as the name list (blanks as underscores, one line each), the line sorter orders it into the
// sorted list, and each sorted line is matched back to the range's own record whose line it
// is. The work file then receives the new area file and is renamed over the old one.
#include "sorting/sort_areas.h"

#include "platform/durable_replace.h"
#include "platform/report.h"
#include "platform/system_paths.h"
#include "platform/text_stream.h"
#include "sorting/memory_block.h"
#include "sorting/sort_text_lines.h"
#include "sorting/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr FailureTexts name_list_texts = {work_file_open_error_text, work_file_write_error_text};
constexpr FailureTexts sorted_list_texts = {"Error opening sorted list",
                                            "Error reading sorted list"};
constexpr std::string_view sorted_list_delete_error_text = "Error removing sorted list";
constexpr char blank = ' ';
constexpr char blank_stand_in = '_';

// Positions of areas counted from 0; the range is [first, end).
struct AreaSpan {
    std::size_t first;
    std::size_t end;
};

// The whole area file as it is on disk, record after record.
struct AreaTable {
    MemoryBlock<unsigned char> bytes;
    std::size_t count = 0;
    std::size_t record_size = 0;
};

constexpr std::size_t no_line = static_cast<std::size_t>(-1);

// One line of the name list: its text in the list's block and the area it came from. The lines
// of one text form a chain in area order; the chain's first line also keeps the next line of
// the chain that has not been matched yet.
struct NameLine {
    std::size_t offset;
    std::size_t length;
    std::size_t area_index;
    std::size_t next_same;
    std::size_t unmatched;
};

// A slot of the hash table: the first line of a text's chain (or no_line) and the text's hash,
// which spares most probes a look at the text itself.
struct Slot {
    std::size_t first_line;
    std::size_t hash;
};

// The lines, and a hash table of their distinct texts.
struct NameList {
    MemoryBlock<char> text;
    MemoryBlock<NameLine> lines;
    MemoryBlock<Slot> slots;
};

} // namespace

[[noreturn]] static void report_out_of_memory() {
    report_message(Channel::StandardError, std::string(out_of_memory_text) + "\n");
}

[[noreturn]] static void refuse(const AreaKind& kind, const std::string& problem) {
    report_message(Channel::StandardError, "Zelmor: " + std::string(kind.area_file_name) + " " +
                                               problem + "; nothing was changed\n");
}

static void show_progress(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

static std::span<const unsigned char> record_at(const AreaTable& areas, std::size_t index) {
    return {areas.bytes.items + index * areas.record_size, areas.record_size};
}

// Reads the whole area file in one call, refusing a file the areas cannot fill.
static void read_area_file(const AreaKind& kind, AreaTable& table) {
    RecordStream areas = open_area_file(kind, OpenMode::Read);
    const std::size_t size = file_size_in_bytes(areas);
    if (size % kind.record_size != 0)
        refuse(kind,
               "is not a whole number of " + std::to_string(kind.record_size) + "-byte records");
    table.record_size = kind.record_size;
    table.count = size / kind.record_size;
    if (table.count > most_areas)
        refuse(kind, "holds more than " + std::to_string(most_areas) + " areas");
    if (!reserve_items(table.bytes, size))
        report_out_of_memory();
    if (!read_records(areas, {table.bytes.items, size}))
        report_error(kind.read_error_text);
    table.bytes.count = size;
    close_records(areas);
}

// The name list is a text file, so a name holding a control character cannot pass through it.
static void refuse_control_characters(const AreaKind& kind, const AreaTable& records,
                                      AreaSpan range) {
    for (std::size_t index = range.first; index < range.end; ++index) {
        const std::string_view name = area_name_view(kind, record_at(records, index));
        const bool control = std::any_of(name.begin(), name.end(), [](char letter) {
            return static_cast<unsigned char>(letter) < 32;
        });
        if (control)
            refuse(kind, "area " + std::to_string(index + 1) +
                             " has a control character in its name, which SORT cannot order");
    }
}

static void add_name_line(NameList& list, std::string_view name, std::size_t area_index) {
    char* line = list.text.items + list.text.count;
    std::replace_copy(name.begin(), name.end(), line, blank, blank_stand_in);
    list.lines.items[list.lines.count++] = {list.text.count, name.size(), area_index, no_line,
                                            no_line};
    list.text.count += name.size();
}

// The list's blocks are taken at their final sizes, so that it needs no more memory than it
// holds.
static void build_name_list(const AreaKind& kind, const AreaTable& records, AreaSpan range,
                            NameList& list) {
    std::size_t line_count = 0;
    std::size_t text_size = 0;
    for (std::size_t index = range.first; index < range.end; ++index) {
        if (is_empty_area(record_at(records, index)))
            continue;
        ++line_count;
        text_size += area_name_view(kind, record_at(records, index)).size();
    }
    if (!reserve_items(list.lines, line_count) || !reserve_items(list.text, text_size))
        report_out_of_memory();
    for (std::size_t index = range.first; index < range.end; ++index) {
        if (!is_empty_area(record_at(records, index)))
            add_name_line(list, area_name_view(kind, record_at(records, index)), index);
    }
}

static std::string_view line_text(const NameList& list, const NameLine& line) {
    return {list.text.items + line.offset, line.length};
}

static void write_name_list(const NameList& list, const std::string& formed_path) {
    MemoryBlock<char> content;
    if (!reserve_items(content, list.text.count + 2 * list.lines.count))
        report_out_of_memory();
    for (std::size_t index = 0; index < list.lines.count; ++index) {
        if (!append_text_line(content, line_text(list, list.lines.items[index])))
            report_out_of_memory();
    }
    write_whole_file(formed_path, name_list_texts, content);
}

[[noreturn]] static void refuse_mismatch(const AreaKind& kind) {
    refuse(kind, "does not match its sorted name list");
}

static std::size_t hash_of(std::string_view text) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char letter : text)
        hash = (hash ^ static_cast<unsigned char>(letter)) * 1099511628211u;
    return static_cast<std::size_t>(hash);
}

// The chain of the text: the slot holding it, or the empty one where it belongs.
static std::size_t& slot_of(NameList& list, std::string_view text) {
    const std::size_t mask = list.slots.count - 1;
    const std::size_t hash = hash_of(text);
    for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
        Slot& slot = list.slots.items[index];
        if (slot.first_line == no_line) {
            slot.hash = hash;
            return slot.first_line;
        }
        if (slot.hash == hash && line_text(list, list.lines.items[slot.first_line]) == text)
            return slot.first_line;
    }
}

// Chains the lines of each text in area order; walking backwards leaves every chain starting
// at its first area.
static void chain_equal_lines(NameList& list) {
    std::size_t slot_count = 1;
    while (slot_count < 2 * list.lines.count)
        slot_count *= 2;
    if (!reserve_items(list.slots, slot_count))
        report_out_of_memory();
    list.slots.count = slot_count;
    std::fill(list.slots.items, list.slots.items + slot_count, Slot{no_line, 0});
    for (std::size_t index = list.lines.count; index-- > 0;) {
        NameLine& line = list.lines.items[index];
        std::size_t& first = slot_of(list, line_text(list, line));
        line.next_same = first;
        line.unmatched = index;
        first = index;
    }
}

// The area a sorted line stands for: the first area of the range with that line not yet placed.
static std::size_t match_line(const AreaKind& kind, NameList& list, std::string_view sorted) {
    const std::size_t first = slot_of(list, sorted);
    if (first == no_line || list.lines.items[first].unmatched == no_line)
        refuse_mismatch(kind);
    NameLine& chain = list.lines.items[first];
    const NameLine& matched = list.lines.items[chain.unmatched];
    chain.unmatched = matched.next_same;
    return matched.area_index;
}

// Reads the sorted list back as the areas, in their new order, of the range's named areas.
static void read_placement(const AreaKind& kind, NameList& list, const std::string& formed_path,
                           MemoryBlock<std::size_t>& placement) {
    MemoryBlock<char> sorted;
    if (!read_whole_file(formed_path, sorted_list_texts, sorted) ||
        !reserve_items(placement, list.lines.count))
        report_out_of_memory();
    std::size_t position = 0;
    std::string_view line;
    while (next_text_line(view_of(sorted), position, line)) {
        if (placement.count == list.lines.count)
            refuse_mismatch(kind);
        placement.items[placement.count++] = match_line(kind, list, line);
    }
    if (placement.count != list.lines.count)
        refuse_mismatch(kind);
}

static void write_area(RecordStream& work, std::span<const unsigned char> record) {
    write_bytes(work.file, record.data(), record.size());
}

// Areas that keep their place go out in one piece.
static void write_areas(RecordStream& work, const AreaTable& records, AreaSpan span) {
    write_bytes(work.file, records.bytes.items + span.first * records.record_size,
                (span.end - span.first) * records.record_size);
}

static std::span<const unsigned char> first_empty_area(const AreaTable& records) {
    std::size_t index = 0;
    while (!is_empty_area(record_at(records, index)))
        ++index;
    return record_at(records, index);
}

// The new area file: the areas before the range, the range's named areas in sorted order, as
// many copies of the file's first empty area as the range had empty areas, then the rest.
static void write_sorted_file(const AreaKind& kind, const AreaTable& records, AreaSpan range,
                              const MemoryBlock<std::size_t>& placement) {
    RecordStream work = open_work_file(kind, OpenMode::Write);
    write_areas(work, records, {0, range.first});
    for (std::size_t index = 0; index < placement.count; ++index)
        write_area(work, record_at(records, placement.items[index]));
    // The range held an empty area, so there is a first one to copy.
    const std::size_t empty_count = range.end - range.first - placement.count;
    if (empty_count > 0) {
        const std::span<const unsigned char> first_empty = first_empty_area(records);
        for (std::size_t copy = 0; copy < empty_count; ++copy)
            write_area(work, first_empty);
    }
    write_areas(work, records, {range.end, records.count});
    replace_durably(work, system_file_path(kind.area_file_name), kind.replace_error_text);
}

// Resolves the last-area marker and makes the range checks. The refusals of our own come
// before anything is shown; the two reports of a range beyond the file follow the reading
// progress, with no system error behind them.
static AreaSpan checked_range(const AreaKind& kind, const AreaTable& records, std::uint16_t lower,
                              std::uint16_t& upper) {
    const std::size_t count = records.count;
    if (upper == last_area_marker)
        upper = static_cast<std::uint16_t>(count);
    if (upper > count + 1)
        report_message(Channel::StandardOutput, "Upper too large\n");
    const std::size_t first = lower - std::size_t{1};
    const AreaSpan range = {first, std::max<std::size_t>(upper, first)};
    refuse_control_characters(kind, records,
                              {std::min(range.first, count), std::min(range.end, count)});
    std::printf("Sorting areas %u to %u\n", unsigned{lower}, unsigned{upper});
    show_progress(kind.reading_progress_text);
    errno = 0;
    if (range.first > count)
        report_error(kind.read_error_text);
    if (range.end > count)
        report_error(kind.range_error_text);
    return range;
}

void sort_areas(const AreaKind& kind, std::uint16_t lower, std::uint16_t upper) {
    AreaTable records;
    read_area_file(kind, records);
    const AreaSpan range = checked_range(kind, records, lower, upper);
    NameList list;
    build_name_list(kind, records, range, list);
    const std::string work_path = system_file_path(kind.work_file_name);
    const std::string sorted_path = system_file_path(kind.sorted_list_file_name);
    write_name_list(list, work_path);

    show_progress(kind.sorting_progress_text);
    // The sorter has reported exhausted memory without a line end; the area file stays as it is.
    if (sort_text_lines(work_path, sorted_path) != SortStatus::Sorted)
        report_message(Channel::StandardError, "\n");

    show_progress(kind.writing_progress_text);
    chain_equal_lines(list);
    MemoryBlock<std::size_t> placement;
    read_placement(kind, list, sorted_path, placement);
    write_sorted_file(kind, records, range, placement);
    delete_file(sorted_path, sorted_list_delete_error_text);
    std::printf("done\n");
}
