// SORT and MOVE: the old areas are read whole into DOS memory and every check that can refuse
// is made before anything is written. A sort orders keys of ten bytes in a DOS block, an 8-byte
// folded prefix of the name and the area's number, with a heap sort whose ties are broken by a
// full folded compare of the names and then by the numbers, so that equal names keep their
// order as the host build's sort keeps them. The new file is told position by position as the
// old area it takes, and written and committed by dos/engine/area_change.h.
#include "dos/commands/area_sorting.h"

#include "dos/engine/area_change.h"
#include "dos/engine/area_folder.h"
#include "dos/engine/change_summary.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_report.h"
#include "rules/area_history.h"
#include "rules/command_texts.h"
#include "rules/name_order.h"
#include "rules/range_texts.h"

namespace {
constexpr uint16_t prefix_size = 8;

struct SortKey {
    unsigned char prefix[prefix_size];
    uint16_t index;
};

// The range's areas counted from 0, [first, end), and where their keys lie in sorted order.
struct SortedRange {
    const FarAreas* areas = nullptr;
    uint32_t first = 0;
    uint32_t end = 0;
    uint16_t keys = 0;
    uint32_t empty_count = 0;
    uint32_t first_empty = 0;
};

SortedRange sorted;
// The command as the history's index names it.
MessageText kept_command;
} // namespace

static FarAddress key_address(uint16_t keys, uint32_t index) {
    return far_address(keys, index * sizeof(SortKey));
}

static SortKey key_at(uint16_t keys, uint32_t index) {
    SortKey key;
    far_copy_in(&key, key_address(keys, index), sizeof key);
    return key;
}

static void put_key(uint16_t keys, uint32_t index, const SortKey& key) {
    far_copy_out(key_address(keys, index), &key, sizeof key);
}

static bool holds_line_end(const SortKey& key) {
    for (const unsigned char byte : key.prefix) {
        if (byte == stored_line_end)
            return true;
    }
    return false;
}

static int compare_keys(const FarAreas& areas, const SortKey& first, const SortKey& second) {
    const int by_prefix = compare_bytes(first.prefix, second.prefix, prefix_size);
    if (by_prefix != 0)
        return by_prefix;
    if (!holds_line_end(first)) {
        char first_name[largest_record_size];
        char second_name[largest_record_size];
        const size_t first_length = copy_name(areas, first.index, first_name);
        const size_t second_length = copy_name(areas, second.index, second_name);
        const int by_name = compare_folded(folded_with_underscores, {first_name, first_length},
                                           {second_name, second_length});
        if (by_name != 0)
            return by_name;
    }
    return first.index < second.index ? -1 : first.index > second.index ? 1 : 0;
}

// The key of an area, and whether its name holds a control character.
static bool make_key(const FarAreas& areas, uint32_t index, SortKey& key) {
    char name[largest_record_size];
    const size_t length = copy_name(areas, index, name);
    bool control = false;
    for (size_t letter = 0; letter < length; ++letter)
        control = control || static_cast<unsigned char>(name[letter]) < 32;
    fill_bytes(key.prefix, 0, prefix_size);
    for (size_t letter = 0; letter < prefix_size && letter < length; ++letter)
        key.prefix[letter] = folded_with_underscores[static_cast<unsigned char>(name[letter])];
    if (length < prefix_size)
        key.prefix[length] = stored_line_end;
    key.index = static_cast<uint16_t>(index);
    return control;
}

static void sift_down(const FarAreas& areas, uint16_t keys, uint32_t root, uint32_t count) {
    SortKey moving = key_at(keys, root);
    for (;;) {
        uint32_t child = 2 * root + 1;
        if (child >= count)
            break;
        SortKey larger_child = key_at(keys, child);
        if (child + 1 < count) {
            const SortKey right = key_at(keys, child + 1);
            if (compare_keys(areas, right, larger_child) > 0) {
                larger_child = right;
                ++child;
            }
        }
        if (compare_keys(areas, larger_child, moving) <= 0)
            break;
        put_key(keys, root, larger_child);
        root = child;
    }
    put_key(keys, root, moving);
}

static void heap_sort(const FarAreas& areas, uint16_t keys, uint32_t count) {
    for (uint32_t root = count / 2; root > 0; --root)
        sift_down(areas, keys, root - 1, count);
    for (uint32_t end = count; end > 1; --end) {
        const SortKey top = key_at(keys, 0);
        put_key(keys, 0, key_at(keys, end - 1));
        put_key(keys, end - 1, top);
        sift_down(areas, keys, 0, end - 1);
    }
}

// The range's keys, made before anything is shown: the first area whose name holds a control
// character is refused, since the name list SORT orders is a text of lines.
static void key_range(const FarAreas& areas, SortedRange& range) {
    range.keys = far_block((range.end - range.first) * sizeof(SortKey));
    for (uint32_t index = range.first; index < range.end; ++index) {
        SortKey key;
        if (make_key(areas, index, key)) {
            MessageText problem;
            add_written(problem, [&](TextWriter& writer) {
                write_control_character_refusal(writer, *areas.kind, index + 1);
            });
            warn(problem.bytes);
            MessageText next_step;
            add_written(next_step, [&](TextWriter& writer) {
                write_control_character_next_step(writer, index + 1);
            });
            refuse(next_step.bytes);
        }
        put_key(range.keys, index - range.first, key);
    }
}

static uint32_t count_empty_first(const SortedRange& range) {
    uint32_t empty = 0;
    while (range.first + empty < range.end &&
           key_at(range.keys, empty).prefix[0] == stored_line_end)
        ++empty;
    return empty;
}

static uint32_t first_empty_area(const FarAreas& areas) {
    uint32_t index = 0;
    while (far_read_byte(far_step(record_address(areas, index), name_length_offset)) != 0)
        ++index;
    return index;
}

// The areas before the range, the range's named areas in sorted order, as many copies of the
// file's first empty area as the range had empty areas, then the rest.
static Source sorted_source(const void* context, uint32_t position) {
    const SortedRange& range = *static_cast<const SortedRange*>(context);
    if (position <= range.first || position > range.end)
        return {position, Naming::Kept};
    const uint32_t place = position - range.first - 1;
    const uint32_t named = range.end - range.first - range.empty_count;
    if (place < named)
        return {size_t{key_at(range.keys, range.empty_count + place).index} + 1, Naming::Kept};
    return {size_t{range.first_empty} + 1, Naming::Kept};
}

static void show_words(TextView words) {
    put_bytes(console_output, words.data(), words.size());
    flush_console(console_output);
}

// What the host build tells of an area number past the last, with the kind's note where the
// host's text it follows names the wrong kind.
static void refuse_past_the_last(const AreaKind& kind, uint32_t count, TextView which,
                                 uint32_t number, RangeReport report) {
    MessageText next_step;
    add_written(next_step, [&](TextWriter& writer) {
        write_past_the_last(writer, kind, count, which, number, report);
    });
    refuse(next_step.bytes);
}

// "Upper too large" on standard output, as the host's tools said it, and what to give instead.
static void refuse_upper_past(const AreaKind& kind, uint32_t count, uint32_t upper) {
    // The text is a literal, so it ends with a zero byte; put_text gives its line end DOS's CR.
    put_text(console_output, upper_too_large_message.data());
    flush_console(console_output);
    refuse_past_the_last(kind, count, "upper", upper, RangeReport::Plain);
}

// The host's tools failed here with no cause of the system's, which the host build shows as
// error 0.
static void show_uncaused_failure(TextView text) {
    flush_console(console_output);
    put_bytes(console_error, text.data(), text.size());
    put_text(console_error, ": Error 0\n");
}

// The change told, committed unless it is a preview or changes nothing, and summed up.
static void finish_change(const FarAreas& areas, const NewAreaFile& file, Preview preview,
                          TextView progress_end, TextView unchanged_reason) {
    ChangeCounts counts;
    count_far_changes(areas, file, counts);
    if (preview == Preview::Off && counts.sameness == Sameness::Differs)
        commit_new_file(areas, file, {kept_command.bytes, kept_command.length});
    if (!progress_end.empty()) {
        show_words(progress_end);
        put_text(console_output, "\n");
        flush_console(console_output);
    }
    report_far_changes(areas, counts, preview, unchanged_reason);
    flush_console(console_error);
}

// The heading and the first progress words; a range past the last area is told after them, as
// the host's tools told it.
static void show_heading(const AreaKind& kind, uint32_t count, uint32_t lower, uint32_t last) {
    MessageText heading;
    add_written(heading, [&](TextWriter& writer) { write_sort_heading(writer, lower, last); });
    add(heading, "\n");
    put_text(console_output, heading.bytes);
    show_words(kind.reading_progress_text);
    if (lower - 1 > count) {
        show_uncaused_failure(kind.read_error_text);
        refuse_past_the_last(kind, count, "lower", lower, RangeReport::Plain);
    }
    if (last > count) {
        show_uncaused_failure(kind.range_error_text);
        refuse_past_the_last(kind, count, "upper", last, RangeReport::HostRangeError);
    }
}

void sort_areas(const AreaKind& kind, uint16_t lower, uint16_t upper, Preview preview) {
    static FarAreas areas;
    read_far_areas(kind, areas);
    add_written(kept_command,
                [&](TextWriter& writer) { write_sort_command(writer, lower, upper); });
    const uint32_t count = areas.count;
    const uint32_t last = upper == last_area_marker ? count : upper;
    if (last > count + 1)
        refuse_upper_past(kind, count, last);
    // The keys are made before the heading, of the range's areas that the file holds.
    const uint32_t first = lower - 1u;
    const uint32_t end = last > first ? last : first;
    sorted = {&areas, smaller(first, count), smaller(end, count), 0, 0, 0};
    key_range(areas, sorted);
    show_heading(kind, count, lower, last);
    show_words(kind.sorting_progress_text);
    heap_sort(areas, sorted.keys, sorted.end - sorted.first);
    sorted.empty_count = count_empty_first(sorted);
    if (sorted.empty_count > 0)
        sorted.first_empty = first_empty_area(areas);
    if (preview == Preview::Off)
        show_words(kind.writing_progress_text);
    const NewAreaFile file = {count, sorted_source, &sorted};
    finish_change(areas, file, preview,
                  preview == Preview::On ? sort_previewed_words : sort_done_words,
                  sort_in_order_reason);
}

namespace {
struct MovedBlock {
    Block block;
    uint32_t old_count = 0;
};
MovedBlock moved;
} // namespace

// Only -1 makes the upper area the last, so only then can the lower be past it.
static void refuse_lower_past(const AreaKind& kind, uint32_t count, uint32_t lower) {
    // The text is a literal, so it ends with a zero byte; put_text gives its line end DOS's CR.
    put_text(console_output, lower_before_upper_message.data());
    flush_console(console_output);
    MessageText text;
    add_written(text,
                [&](TextWriter& writer) { write_lower_past_the_last(writer, kind, count, lower); });
    refuse(text.bytes);
}

// The area numbers end at most_areas, so the block must start early enough to end by it.
static void refuse_past_the_numbers(const Block& block) {
    MessageText text;
    add_written(text, [&](TextWriter& writer) {
        write_past_the_numbers(writer, block.last_destination());
    });
    warn(text.bytes);
    MessageText next_step;
    add_written(next_step, [&](TextWriter& writer) {
        write_past_the_numbers_next_step(writer, block.length());
    });
    refuse(next_step.bytes);
}

static Source moved_area(const void* context, uint32_t position) {
    const MovedBlock& block = *static_cast<const MovedBlock*>(context);
    return moved_source(position, block.block, block.old_count);
}

void move_areas(const AreaKind& kind, uint16_t lower, uint16_t upper, uint16_t destination,
                Preview preview) {
    static FarAreas areas;
    read_far_areas(kind, areas);
    const uint32_t last = upper == last_area_marker ? areas.count : upper;
    moved = {{lower, last, destination}, areas.count};
    if (last > areas.count)
        refuse_upper_past(kind, areas.count, last);
    if (lower > last)
        refuse_lower_past(kind, last, lower);
    if (moved.block.last_destination() > most_areas)
        refuse_past_the_numbers(moved.block);
    add_written(kept_command,
                [&](TextWriter& writer) { write_move_command(writer, lower, last, destination); });
    const NewAreaFile file = {static_cast<uint32_t>(moved_count(moved.block, areas.count)),
                              moved_area, &moved};
    finish_change(areas, file, preview, "", move_in_place_reason);
}
