// SORT and MOVE: the old areas are read whole (dos/engine/area_change.h) and every check that
// can refuse is made before anything is written. A sort orders keys of ten bytes, an 8-byte
// folded prefix of the name and the area's number, with a quicksort (a heap sort where it
// splits badly); keys with equal prefixes are sorted again by the next sixteen bytes of their
// names, and so on until the names part, and equal names by their numbers, so that equal names
// keep their order as the host build's sort keeps them. Keys that fit one DOS block are sorted
// there; more (a range of over 3,640 areas, whose records lie in extended memory) are sorted in
// runs of one block each, kept in extended memory, and merged into the order of the whole range,
// which is read back a window at a time. The new file is told position by position as the old area
// it takes, and written and committed by dos/engine/area_change.h.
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
// Sixteen bytes: most names that share their first eight share more, as groups of areas are
// named alike, and each further sixteen bytes cost a reading of the group's names.
constexpr uint16_t prefix_words = 4;
constexpr uint16_t prefix_size = 4 * prefix_words;

// The prefix's bytes as numbers of four, the first byte highest, so that compares of numbers
// order them as their bytes.
struct [[gnu::packed]] SortKey {
    uint32_t words[prefix_words];
    uint16_t index;
};

// As many keys as one DOS block holds within its segment's window: a run of the sort.
constexpr uint32_t run_keys = 0xFFFF / sizeof(SortKey);
constexpr uint32_t most_runs = (most_areas + run_keys - 1) / run_keys;
// The merged order is kept in extended memory after the runs, a 2-byte area index a place, and
// read back in windows of 32 KiB.
constexpr uint32_t order_window = 16 * 1024;
constexpr uint16_t spare_per_area = sizeof(SortKey) + sizeof(uint16_t);

enum class SortedIn : uint8_t { Keys, MergedOrder };

// The range's areas counted from 0, [first, end), and where their keys lie in sorted order:
// in the keys' block, or merged in extended memory with a window of it in `keys`.
struct SortedRange {
    const FarAreas* areas = nullptr;
    uint32_t first = 0;
    uint32_t end = 0;
    uint16_t keys = 0;
    uint32_t empty_count = 0;
    uint32_t first_empty = 0;
    SortedIn sorted_in = SortedIn::Keys;
    uint32_t window_first = 0;
    uint32_t window_count = 0;
};

SortedRange sorted;
// The command as the history's index names it.
MessageText kept_command;
} // namespace

static FarAddress key_address(uint16_t keys, uint32_t index) {
    return far_address(keys, index * sizeof(SortKey));
}

// These and the compares are called, not inlined, where the sort walks the keys: the part's
// 64 KiB has little room.
[[gnu::noinline]] static SortKey key_at(uint16_t keys, uint32_t index) {
    SortKey key;
    far_copy_in(&key, key_address(keys, index), sizeof key);
    return key;
}

[[gnu::noinline]] static void put_key(uint16_t keys, uint32_t index, const SortKey& key) {
    far_copy_out(key_address(keys, index), &key, sizeof key);
}

[[gnu::noinline]] static bool holds_line_end(const SortKey& key) {
    for (const uint32_t word : key.words) {
        for (unsigned shift = 0; shift < 32; shift += 8) {
            if (((word >> shift) & 0xFF) == stored_line_end)
                return true;
        }
    }
    return false;
}

static bool same_prefix(const SortKey& first, const SortKey& second) {
    for (uint16_t word = 0; word < prefix_words; ++word) {
        if (first.words[word] != second.words[word])
            return false;
    }
    return true;
}

// By the prefix, then by the area's number: the names are told apart by the prefixes of ever
// later bytes (sort_keys), so no compare reads a name.
[[gnu::noinline]] static bool key_before(const SortKey& first, const SortKey& second) {
    for (uint16_t word = 0; word < prefix_words; ++word) {
        if (first.words[word] != second.words[word])
            return first.words[word] < second.words[word];
    }
    return first.index < second.index;
}

// The name's folded bytes from `from` on, sixteen at most, with its line end where it ends among
// them and zero bytes after it; the name is `from` bytes long at least.
static void fill_prefix(SortKey& key, const char* name, size_t length, size_t from) {
    unsigned char bytes[prefix_size] = {};
    for (size_t letter = 0; letter < prefix_size && from + letter < length; ++letter)
        bytes[letter] = folded_with_underscores[static_cast<unsigned char>(name[from + letter])];
    if (length < from + prefix_size)
        bytes[length - from] = stored_line_end;
    for (size_t word = 0; word < prefix_words; ++word) {
        key.words[word] = 0;
        for (size_t letter = 4 * word; letter < 4 * word + 4; ++letter)
            key.words[word] = key.words[word] << 8 | bytes[letter];
    }
}

// The key of an area, and whether its name holds a control character.
static bool make_key(const FarAreas& areas, uint32_t index, SortKey& key) {
    char name[largest_record_size];
    const size_t length = copy_name(areas, index, name);
    bool control = false;
    for (size_t letter = 0; letter < length; ++letter)
        control = control || static_cast<unsigned char>(name[letter]) < 32;
    fill_prefix(key, name, length, 0);
    key.index = static_cast<uint16_t>(index);
    return control;
}

// The keys [base, base + count) of the block.
struct KeyRange {
    uint16_t keys;
    uint32_t base;
    uint32_t count;
};

static void sift_down(const KeyRange& range, uint32_t root, uint32_t count) {
    SortKey moving = key_at(range.keys, range.base + root);
    for (;;) {
        uint32_t child = 2 * root + 1;
        if (child >= count)
            break;
        SortKey larger_child = key_at(range.keys, range.base + child);
        if (child + 1 < count) {
            const SortKey right = key_at(range.keys, range.base + child + 1);
            if (key_before(larger_child, right)) {
                larger_child = right;
                ++child;
            }
        }
        if (!key_before(moving, larger_child))
            break;
        put_key(range.keys, range.base + root, larger_child);
        root = child;
    }
    put_key(range.keys, range.base + root, moving);
}

static void heap_sort(const KeyRange& range) {
    for (uint32_t root = range.count / 2; root > 0; --root)
        sift_down(range, root - 1, range.count);
    for (uint32_t end = range.count; end > 1; --end) {
        const SortKey top = key_at(range.keys, range.base);
        put_key(range.keys, range.base, key_at(range.keys, range.base + end - 1));
        put_key(range.keys, range.base + end - 1, top);
        sift_down(range, 0, end - 1);
    }
}

static void insertion_sort(const KeyRange& range) {
    for (uint32_t place = 1; place < range.count; ++place) {
        const SortKey moving = key_at(range.keys, range.base + place);
        uint32_t hole = place;
        for (; hole > 0; --hole) {
            const SortKey before = key_at(range.keys, range.base + hole - 1);
            if (!key_before(moving, before))
                break;
            put_key(range.keys, range.base + hole, before);
        }
        put_key(range.keys, range.base + hole, moving);
    }
}

static void swap_keys(uint16_t keys, uint32_t first, uint32_t second) {
    const SortKey key = key_at(keys, first);
    put_key(keys, first, key_at(keys, second));
    put_key(keys, second, key);
}

// The range's first, middle and last keys put in order, the middle one the pivot; then every
// key below it to the left and above it to the right. The last place of the left part.
static uint32_t partition(const KeyRange& range) {
    const uint16_t keys = range.keys;
    const uint32_t low = range.base;
    const uint32_t high = range.base + range.count - 1;
    const uint32_t middle = range.base + range.count / 2;
    if (key_before(key_at(keys, middle), key_at(keys, low)))
        swap_keys(keys, middle, low);
    if (key_before(key_at(keys, high), key_at(keys, middle))) {
        swap_keys(keys, high, middle);
        if (key_before(key_at(keys, middle), key_at(keys, low)))
            swap_keys(keys, middle, low);
    }
    const SortKey pivot = key_at(keys, middle);
    uint32_t left = low;
    uint32_t right = high;
    for (;;) {
        while (key_before(key_at(keys, ++left), pivot)) {
        }
        while (key_before(pivot, key_at(keys, --right))) {
        }
        if (left >= right)
            return right;
        swap_keys(keys, left, right);
    }
}

// A quicksort, the smaller part sorted first so that the depth stays small, that hands a range
// to the heap sort where it has split badly too often: so no order of names makes it slow.
static void sort_by_keys(KeyRange range, uint32_t depth_left) {
    constexpr uint32_t small_range = 12;
    while (range.count > small_range) {
        if (depth_left-- == 0) {
            heap_sort(range);
            return;
        }
        const uint32_t split = partition(range) + 1 - range.base;
        KeyRange left = {range.keys, range.base, split};
        KeyRange right = {range.keys, range.base + split, range.count - split};
        if (left.count > right.count) {
            const KeyRange larger = left;
            left = right;
            right = larger;
        }
        sort_by_keys(left, depth_left);
        range = right;
    }
    insertion_sort(range);
}

static void sort_keys(const FarAreas& areas, const KeyRange& range, size_t from);

// A group of keys with equal prefixes that hold no line end, names that agree up to `from`:
// their prefixes become the next sixteen bytes of their names, and they are sorted again; then
// each gets back the prefix the group shares, so that every key ends with its name's first
// bytes, which the merge of runs compares.
// The name's buffer is on the stack only while the prefixes are made, not through the sorts
// that nest in a group.
[[gnu::noinline]] static void next_prefixes(const FarAreas& areas, const KeyRange& group,
                                            size_t from) {
    char name[largest_record_size];
    for (uint32_t place = group.base; place < group.base + group.count; ++place) {
        SortKey key = key_at(group.keys, place);
        fill_prefix(key, name, copy_name(areas, key.index, name), from);
        put_key(group.keys, place, key);
    }
}

static void sort_group(const FarAreas& areas, const KeyRange& group, size_t from,
                       const SortKey& shared) {
    next_prefixes(areas, group, from);
    sort_keys(areas, group, from);
    for (uint32_t place = group.base; place < group.base + group.count; ++place) {
        SortKey key = shared;
        key.index = key_at(group.keys, place).index;
        put_key(group.keys, place, key);
    }
}

// Sorted by prefix and number, then each group whose names agree past the prefix sorted by the
// bytes that follow, until the names part or end; equal names stay in the order of their
// numbers. So each name is read once for each sixteen bytes it shares with another.
static void sort_keys(const FarAreas& areas, const KeyRange& range, size_t from) {
    sort_by_keys(range, 2 * 16);
    uint32_t group = 0;
    SortKey first = range.count > 0 ? key_at(range.keys, range.base) : SortKey{};
    for (uint32_t place = 1; place <= range.count; ++place) {
        const SortKey key = place < range.count ? key_at(range.keys, range.base + place) : first;
        if (place < range.count && same_prefix(key, first))
            continue;
        if (place - group > 1 && !holds_line_end(first))
            sort_group(areas, {range.keys, range.base + group, place - group}, from + prefix_size,
                       first);
        group = place;
        first = key;
    }
}

[[noreturn]] static void refuse_control_character(const FarAreas& areas, uint32_t index) {
    MessageText problem;
    add_written(problem, [&](TextWriter& writer) {
        write_control_character_refusal(writer, *areas.kind, index + 1);
    });
    warn(problem.bytes);
    MessageText next_step;
    add_written(next_step,
                [&](TextWriter& writer) { write_control_character_next_step(writer, index + 1); });
    refuse(next_step.bytes);
}

// The keys of the areas [first, end) into the block from its start, counting the empty ones:
// the first area whose name holds a control character is refused, since the name list SORT
// orders is a text of lines.
static void make_keys(const FarAreas& areas, uint32_t first, uint32_t end, uint16_t keys,
                      uint32_t& empty_count) {
    for (uint32_t index = first; index < end; ++index) {
        SortKey key;
        if (make_key(areas, index, key))
            refuse_control_character(areas, index);
        if (key.words[0] >> 24 == stored_line_end)
            ++empty_count;
        put_key(keys, index - first, key);
    }
}

// Each run's keys made, sorted in the block and moved to extended memory after the records.
static void sort_runs(const FarAreas& areas, SortedRange& range) {
    for (uint32_t first = range.first; first < range.end; first += run_keys) {
        const uint32_t end = smaller(first + run_keys, range.end);
        make_keys(areas, first, end, range.keys, range.empty_count);
        sort_keys(areas, {range.keys, 0, end - first}, 0);
        move_extended(areas, areas.spare_offset + (first - range.first) * sizeof(SortKey),
                      {range.keys, 0}, (end - first) * sizeof(SortKey), Direction::ToExtended);
    }
}

// The range's keys, made before anything is shown; a range too large for one block is sorted
// in runs then and there, to be merged once the sorting is told.
static void key_range(const FarAreas& areas, SortedRange& range) {
    const uint32_t count = range.end - range.first;
    if (areas.store == AreaStore::Conventional || count <= run_keys) {
        range.keys = far_block(count * sizeof(SortKey));
        make_keys(areas, range.first, range.end, range.keys, range.empty_count);
        return;
    }
    range.sorted_in = SortedIn::MergedOrder;
    range.keys = far_block(run_keys * sizeof(SortKey));
    sort_runs(areas, range);
}

namespace {
// A sorted run being merged: its keys in extended memory up to `end` (places in the range),
// those from `next` on not yet fetched, and a buffer of them in the keys' block.
struct MergedRun {
    uint32_t next = 0;
    uint32_t end = 0;
    uint16_t buffered = 0;
    uint16_t used = 0;
    SortKey head = {};
};

struct Merge {
    MergedRun runs[most_runs];
    uint8_t heap[most_runs] = {};
    uint8_t heap_count = 0;
    uint16_t buffer_keys = 0;
};
} // namespace

// The run's next key into its head; false where the run is spent.
static bool advance(const FarAreas& areas, const SortedRange& range, Merge& merge, uint8_t run) {
    MergedRun& merged = merge.runs[run];
    const uint32_t buffer_first = uint32_t{run} * merge.buffer_keys;
    if (merged.used == merged.buffered) {
        if (merged.next == merged.end)
            return false;
        merged.buffered =
            static_cast<uint16_t>(smaller<uint32_t>(merge.buffer_keys, merged.end - merged.next));
        merged.used = 0;
        move_extended(areas, areas.spare_offset + merged.next * sizeof(SortKey),
                      far_address(range.keys, buffer_first * sizeof(SortKey)),
                      uint32_t{merged.buffered} * sizeof(SortKey), Direction::FromExtended);
        merged.next += merged.buffered;
    }
    merged.head = key_at(range.keys, buffer_first + merged.used++);
    return true;
}

// Heads compare by their keys, which hold their names' first bytes; where those agree and the
// names go on, by the whole names, read again.
[[gnu::noinline]] static bool run_before(const FarAreas& areas, const Merge& merge, uint8_t first,
                                         uint8_t second) {
    const SortKey& one = merge.runs[first].head;
    const SortKey& other = merge.runs[second].head;
    if (!same_prefix(one, other) || holds_line_end(one))
        return key_before(one, other);
    char one_name[largest_record_size];
    char other_name[largest_record_size];
    const size_t one_length = copy_name(areas, one.index, one_name);
    const int by_name = compare_folded(folded_with_underscores, {one_name, one_length},
                                       {other_name, copy_name(areas, other.index, other_name)});
    return by_name != 0 ? by_name < 0 : one.index < other.index;
}

// The heap of runs by their heads, the least on top.
static void sift_runs(const FarAreas& areas, Merge& merge, uint8_t root) {
    for (;;) {
        uint8_t least = root;
        for (uint32_t child = 2u * root + 1; child <= 2u * root + 2 && child < merge.heap_count;
             ++child) {
            if (run_before(areas, merge, merge.heap[child], merge.heap[least]))
                least = static_cast<uint8_t>(child);
        }
        if (least == root)
            return;
        const uint8_t moved_run = merge.heap[root];
        merge.heap[root] = merge.heap[least];
        merge.heap[least] = moved_run;
        root = least;
    }
}

static uint32_t order_offset(const FarAreas& areas) {
    return areas.spare_offset + areas.count * static_cast<uint32_t>(sizeof(SortKey));
}

// The order written a window at a time through the pieces' block, which the writing needs
// only later.
static void emit_order(const FarAreas& areas, uint32_t place, uint16_t index, uint32_t count) {
    const uint32_t in_window = place % order_window;
    far_copy_out(far_address(areas.piece, in_window * sizeof index), &index, sizeof index);
    if (in_window + 1 < order_window && place + 1 < count)
        return;
    move_extended(areas, order_offset(areas) + (place - in_window) * sizeof index, {areas.piece, 0},
                  (in_window + 1) * sizeof index, Direction::ToExtended);
}

// The runs merged into the order of the whole range, in extended memory after the runs.
static void merge_runs(const FarAreas& areas, SortedRange& range) {
    // On the stack, which has room for it, rather than in the segment's data.
    Merge merge;
    const uint32_t count = range.end - range.first;
    const uint8_t run_count = static_cast<uint8_t>((count + run_keys - 1) / run_keys);
    merge.buffer_keys = static_cast<uint16_t>(run_keys / run_count);
    merge.heap_count = 0;
    for (uint8_t run = 0; run < run_count; ++run) {
        merge.runs[run] = {run * run_keys, smaller(run * run_keys + run_keys, count), 0, 0, {}};
        if (advance(areas, range, merge, run))
            merge.heap[merge.heap_count++] = run;
    }
    for (uint8_t root = static_cast<uint8_t>(merge.heap_count / 2); root > 0; --root)
        sift_runs(areas, merge, static_cast<uint8_t>(root - 1));
    for (uint32_t place = 0; merge.heap_count > 0; ++place) {
        const uint8_t run = merge.heap[0];
        emit_order(areas, place, merge.runs[run].head.index, count);
        if (!advance(areas, range, merge, run))
            merge.heap[0] = merge.heap[--merge.heap_count];
        sift_runs(areas, merge, 0);
    }
}

static void order_range(const FarAreas& areas, SortedRange& range) {
    if (range.sorted_in == SortedIn::Keys)
        sort_keys(areas, {range.keys, 0, range.end - range.first}, 0);
    else
        merge_runs(areas, range);
}

// The old area index at a place of the sorted range, the merged order's window moved to it
// where it lies outside.
static uint32_t sorted_index(SortedRange& range, uint32_t place) {
    if (range.sorted_in == SortedIn::Keys)
        return key_at(range.keys, place).index;
    if (place < range.window_first || place >= range.window_first + range.window_count) {
        range.window_first = place - place % order_window;
        range.window_count = smaller(order_window, range.end - range.first - range.window_first);
        move_extended(*range.areas, order_offset(*range.areas) + range.window_first * 2,
                      {range.keys, 0}, range.window_count * 2, Direction::FromExtended);
    }
    uint16_t index = 0;
    far_copy_in(&index, far_address(range.keys, (place - range.window_first) * sizeof index),
                sizeof index);
    return index;
}

static uint32_t first_empty_area(const FarAreas& areas) {
    uint32_t index = 0;
    while (is_named(areas, index))
        ++index;
    return index;
}

// The areas before the range, the range's named areas in sorted order, as many copies of the
// file's first empty area as the range had empty areas, then the rest.
// The merged order's window moves as it is read, so the range is the one the sort keeps.
static Source sorted_source(const void* context, uint32_t position) {
    (void)context;
    SortedRange& range = sorted;
    if (position <= range.first || position > range.end)
        return {position, Naming::Kept};
    const uint32_t place = position - range.first - 1;
    const uint32_t named = range.end - range.first - range.empty_count;
    if (place < named)
        return {size_t{sorted_index(range, range.empty_count + place)} + 1, Naming::Kept};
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
    read_far_areas(kind, areas, spare_per_area);
    add_written(kept_command,
                [&](TextWriter& writer) { write_sort_command(writer, lower, upper); });
    const uint32_t count = areas.count;
    const uint32_t last = upper == last_area_marker ? count : upper;
    if (last > count + 1)
        refuse_upper_past(kind, count, last);
    // The keys are made before the heading, of the range's areas that the file holds.
    const uint32_t first = lower - 1u;
    const uint32_t end = last > first ? last : first;
    sorted = {&areas, smaller(first, count), smaller(end, count)};
    key_range(areas, sorted);
    show_heading(kind, count, lower, last);
    show_words(kind.sorting_progress_text);
    order_range(areas, sorted);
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
    read_far_areas(kind, areas, 0);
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
