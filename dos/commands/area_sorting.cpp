// SORT and MOVE: the old areas are read whole (dos/engine/area_change.h) and every check that
// can refuse is made before anything is written. A sort orders keys of 26 bytes, a 24-byte
// folded prefix of the name and the area's number, made from each piece of the file as it is
// read, with a quicksort (a heap sort where it splits badly) that walks a window of keys through
// FS and moves their numbers rather than the keys; keys with equal prefixes are sorted again by the
// next 24 bytes of their names, and so on until the names part, and equal names by their numbers,
// so that equal names keep their order as the host build's sort keeps them. Keys that fit one
// window are sorted there; more (a range of over 2,520 areas) are sorted in runs of one window
// each, kept in extended memory or in one DOS block, and merged into the order of the whole range,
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
// Twenty-four bytes: areas are named in groups that share their first words, and each further
// prefix costs a reading of the group's names, in the sort and again in the merge.
constexpr uint16_t prefix_words = 6;
constexpr uint16_t prefix_size = 4 * prefix_words;

// The prefix's bytes as numbers of four, the first byte highest, so that compares of numbers
// order them as their bytes.
struct [[gnu::packed]] SortKey {
    uint32_t words[prefix_words];
    uint16_t index;
};

// As many keys as one window of a segment holds: a run of the sort. They fill 4,095 paragraphs
// exactly, so that the runs of a DOS block each start a segment of their own.
constexpr uint32_t run_keys = 0xFFFF / sizeof(SortKey);
static_assert(run_keys * sizeof(SortKey) % 16 == 0);
constexpr uint16_t run_paragraphs = run_keys * sizeof(SortKey) / 16;
constexpr uint32_t most_runs = (most_areas + run_keys - 1) / run_keys;
// The merged order is kept after the runs, a 2-byte area index a place: in extended memory,
// read back in windows of 32 KiB, or in a DOS block.
constexpr uint32_t order_window = 16 * 1024;
constexpr uint16_t spare_per_area = sizeof(SortKey) + sizeof(uint16_t);

enum class SortedIn : uint8_t { Keys, MergedOrder };

// The range's areas counted from 0, [first, end), and where their keys lie in sorted order:
// in the keys' block, or merged after the runs with a window of it in `keys`. The keys are made
// as the file's pieces pass; `control_area` is the first of the range whose name holds a control
// character (`end` where none does).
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
    uint16_t order = 0;
    // The numbers of a window's keys as they are sorted (sort_by_keys).
    uint16_t numbers = 0;
    uint32_t control_area = 0;
    bool keys_missing = false;
    uint16_t lower = 0;
    uint16_t upper = 0;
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
    for (const uint32_t word : key.words) {
        for (unsigned shift = 0; shift < 32; shift += 8) {
            if (((word >> shift) & 0xFF) == stored_line_end)
                return true;
        }
    }
    return false;
}

// The sort proper walks the keys of one window with FS loaded once, as far_memory.h's helpers
// do for a single access: a helper's call for each key read or written cost most of a sort's
// time. The window is checked where a range of keys is sorted.
using FarKey = SortKey __attribute__((address_space(257)));

namespace {
// Whether a compare of the sort met two keys with the same prefix. A sort compares every two
// keys that end side by side, so where it met none there is no group to sort again, and the
// scan for groups is left out: it cost a fifth of the sort on names that all differ early.
bool prefixes_met = false;
} // namespace

static void load_keys_segment(uint16_t segment) {
    asm volatile("movw %0, %%fs" : : "r"(segment) : "memory");
}

[[gnu::always_inline]] static inline FarKey* far_key(uint32_t index) {
    return reinterpret_cast<FarKey*>(static_cast<uintptr_t>(index * sizeof(SortKey)));
}

[[gnu::always_inline]] static inline SortKey load_key(uint32_t index) {
    const FarKey* from = far_key(index);
    SortKey key;
    for (uint16_t word = 0; word < prefix_words; ++word)
        key.words[word] = from->words[word];
    key.index = from->index;
    return key;
}

[[gnu::always_inline]] static inline void store_key(uint32_t index, const SortKey& key) {
    FarKey* to = far_key(index);
    for (uint16_t word = 0; word < prefix_words; ++word)
        to->words[word] = key.words[word];
    to->index = key.index;
}

// Whether the key at `index` comes before `key`: most compares end at the first word, so the
// words are read only as far as they agree.
[[gnu::always_inline]] static inline bool far_key_before(uint32_t index, const SortKey& key) {
    const FarKey* far = far_key(index);
    for (uint16_t word = 0; word < prefix_words; ++word) {
        const uint32_t value = far->words[word];
        if (value != key.words[word])
            return value < key.words[word];
    }
    // A pivot meets its own key.
    prefixes_met = prefixes_met || far->index != key.index;
    return far->index < key.index;
}

[[gnu::always_inline]] static inline bool key_before_far(const SortKey& key, uint32_t index) {
    const FarKey* far = far_key(index);
    for (uint16_t word = 0; word < prefix_words; ++word) {
        const uint32_t value = far->words[word];
        if (value != key.words[word])
            return key.words[word] < value;
    }
    prefixes_met = prefixes_met || far->index != key.index;
    return key.index < far->index;
}

// The compares of the heap sort, which runs only where the quicksort splits badly, and of the
// choice of a pivot, once a part, are called: the part has no room to inline them everywhere.
[[gnu::noinline]] static bool far_key_before_called(uint32_t index, const SortKey& key) {
    return far_key_before(index, key);
}

[[gnu::noinline]] static bool key_before_far_called(const SortKey& key, uint32_t index) {
    return key_before_far(key, index);
}

[[gnu::always_inline]] static inline bool same_far_prefix(uint32_t index, const SortKey& key) {
    const FarKey* far = far_key(index);
    for (uint16_t word = 0; word < prefix_words; ++word) {
        if (far->words[word] != key.words[word])
            return false;
    }
    return true;
}

// The sort moves the two-byte numbers of keys in their window, not the keys: a key is 26
// bytes, and moving keys took most of a sort's time. The numbers lie in a block of their own,
// whose segment GS holds while the sort runs; the keys are put in their order once, at the end.
using GsNumber = uint16_t __attribute__((address_space(256)));

static void load_gs(uint16_t segment) {
    asm volatile("movw %0, %%gs" : : "r"(segment) : "memory");
}

[[gnu::always_inline]] static inline GsNumber* key_number(uint32_t place) {
    return reinterpret_cast<GsNumber*>(static_cast<uintptr_t>(place * sizeof(uint16_t)));
}

[[gnu::always_inline]] static inline uint32_t number_at(uint32_t place) {
    return *key_number(place);
}

static void swap_numbers(uint32_t first, uint32_t second) {
    const uint16_t number = *key_number(first);
    *key_number(first) = *key_number(second);
    *key_number(second) = number;
}

// The name's folded bytes from `from` on, 24 at most, with its line end where it ends among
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

// The keys [base, base + count) of the window whose segment FS holds.
struct KeyRange {
    uint16_t keys;
    uint32_t base;
    uint32_t count;
};

static void sift_down(const KeyRange& range, uint32_t root, uint32_t count) {
    const uint32_t moving = number_at(range.base + root);
    const SortKey moving_key = load_key(moving);
    for (;;) {
        uint32_t child = 2 * root + 1;
        if (child >= count)
            break;
        if (child + 1 < count && far_key_before_called(number_at(range.base + child),
                                                       load_key(number_at(range.base + child + 1))))
            ++child;
        if (!key_before_far_called(moving_key, number_at(range.base + child)))
            break;
        *key_number(range.base + root) = static_cast<uint16_t>(number_at(range.base + child));
        root = child;
    }
    *key_number(range.base + root) = static_cast<uint16_t>(moving);
}

static void heap_sort(const KeyRange& range) {
    for (uint32_t root = range.count / 2; root > 0; --root)
        sift_down(range, root - 1, range.count);
    for (uint32_t end = range.count; end > 1; --end) {
        swap_numbers(range.base, range.base + end - 1);
        sift_down(range, 0, end - 1);
    }
}

static void insertion_sort(const KeyRange& range) {
    for (uint32_t place = range.base + 1; place < range.base + range.count; ++place) {
        const uint32_t moving = number_at(place);
        const SortKey moving_key = load_key(moving);
        uint32_t hole = place;
        for (; hole > range.base && key_before_far(moving_key, number_at(hole - 1)); --hole)
            *key_number(hole) = static_cast<uint16_t>(number_at(hole - 1));
        *key_number(hole) = static_cast<uint16_t>(moving);
    }
}

// The range's first, middle and last keys put in order, the middle one the pivot; then every
// key below it to the left and above it to the right. The last place of the left part.
static uint32_t partition(const KeyRange& range) {
    const uint32_t low = range.base;
    const uint32_t high = range.base + range.count - 1;
    const uint32_t middle = range.base + range.count / 2;
    if (far_key_before_called(number_at(middle), load_key(number_at(low))))
        swap_numbers(middle, low);
    if (far_key_before_called(number_at(high), load_key(number_at(middle)))) {
        swap_numbers(high, middle);
        if (far_key_before_called(number_at(middle), load_key(number_at(low))))
            swap_numbers(middle, low);
    }
    const SortKey pivot = load_key(number_at(middle));
    uint32_t left = low;
    uint32_t right = high;
    for (;;) {
        while (far_key_before(number_at(++left), pivot)) {
        }
        while (key_before_far(pivot, number_at(--right))) {
        }
        if (left >= right)
            return right;
        swap_numbers(left, right);
    }
}

// A quicksort, the smaller part sorted first so that the depth stays small, that hands a range
// to the heap sort where it has split badly too often: so no order of names makes it slow.
static void quicksort(KeyRange range, uint32_t depth_left) {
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
        quicksort(left, depth_left);
        range = right;
    }
    insertion_sort(range);
}

// Each key moved once to its place, along the cycles of the sorted numbers: the place whose
// key is moved is the next one filled.
static void put_in_order(const KeyRange& range) {
    for (uint32_t start = range.base; start < range.base + range.count; ++start) {
        if (number_at(start) == start)
            continue;
        const SortKey first = load_key(start);
        uint32_t hole = start;
        for (;;) {
            const uint32_t from = number_at(hole);
            *key_number(hole) = static_cast<uint16_t>(hole);
            if (from == start) {
                store_key(hole, first);
                break;
            }
            store_key(hole, load_key(from));
            hole = from;
        }
    }
}

static void sort_by_keys(const KeyRange& range) {
    const uint32_t end = range.base + range.count;
    check_far_window({range.keys, 0}, end * sizeof(SortKey));
    check_far_window({sorted.numbers, 0}, end * sizeof(uint16_t));
    load_keys_segment(range.keys);
    load_gs(sorted.numbers);
    for (uint32_t place = range.base; place < end; ++place)
        *key_number(place) = static_cast<uint16_t>(place);
    quicksort(range, 2 * 16);
    put_in_order(range);
}

static void sort_keys(const FarAreas& areas, const KeyRange& range, size_t from);

// A group of keys with equal prefixes that hold no line end, names that agree up to `from`:
// their prefixes become the next 24 bytes of their names, and they are sorted again; then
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
// numbers. So each name is read once for each 24 bytes it shares with another.
// The scan for groups walks the window through FS as the sort does, loaded again after a
// group's names are read.
static void sort_keys(const FarAreas& areas, const KeyRange& range, size_t from) {
    if (range.count == 0)
        return;
    prefixes_met = false;
    sort_by_keys(range);
    if (!prefixes_met)
        return;
    const uint32_t end = range.base + range.count;
    uint32_t group = range.base;
    SortKey first = load_key(group);
    for (uint32_t place = range.base + 1; place <= end; ++place) {
        if (place < end && same_far_prefix(place, first))
            continue;
        if (place - group > 1 && !holds_line_end(first)) {
            sort_group(areas, {range.keys, group, place - group}, from + prefix_size, first);
            load_keys_segment(range.keys);
        }
        group = place;
        if (place < end)
            first = load_key(place);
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

// Two keys whose prefixes agree and whose names go on, by their whole names, read again.
[[gnu::noinline]] static bool names_before(const FarAreas& areas, const SortKey& one,
                                           const SortKey& other) {
    char one_name[largest_record_size];
    char other_name[largest_record_size];
    const size_t one_length = copy_name(areas, one.index, one_name);
    const int by_name = compare_folded(folded_with_underscores, {one_name, one_length},
                                       {other_name, copy_name(areas, other.index, other_name)});
    return by_name != 0 ? by_name < 0 : one.index < other.index;
}

// The range's areas of a file of `count` areas, as sort_areas takes them.
static void set_range(SortedRange& range, uint32_t count) {
    const uint32_t last = range.upper == last_area_marker ? count : range.upper;
    const uint32_t first = range.lower - 1u;
    range.first = smaller(first, count);
    range.end = smaller(last > first ? last : first, count);
    range.control_area = range.end;
}

// A DOS block of `bytes`, if DOS gives it.
static bool try_block(uint32_t bytes, uint16_t& segment) {
    uint16_t largest = 0;
    const auto paragraphs = static_cast<uint16_t>(bytes / 16 + 1);
    return bytes < 0xA0000 && dos_allocate(paragraphs, segment, largest) == DosError::None;
}

// Where the keys go as they are made: in extended memory, runs of them pass through a block of
// one window; in conventional memory, and where they fill one window, all lie in one block.
// Without the memory the block is missed, to be refused once the range has been judged, as the
// host build judges it first.
static void place_keys(SortedRange& range) {
    set_range(range, range.areas->count);
    const uint32_t count = range.end - range.first;
    const bool in_runs = range.areas->store == AreaStore::Extended && count > run_keys;
    if (count > run_keys)
        range.sorted_in = SortedIn::MergedOrder;
    range.keys_missing = !try_block((in_runs ? run_keys : count) * sizeof(SortKey), range.keys) ||
                         !try_block(smaller(count, run_keys) * sizeof(uint16_t), range.numbers);
    if (range.sorted_in == SortedIn::MergedOrder && !in_runs && !range.keys_missing)
        range.keys_missing = !try_block(count * sizeof(uint16_t), range.order);
}

// The bytes of the piece, whose segment FS holds while its keys are made, and the keys' window,
// whose segment GS holds, each checked where it is chosen.
using PieceBytes = const unsigned char __attribute__((address_space(257)));
using GsKey = SortKey __attribute__((address_space(256)));

// The key of the area whose record starts at `record` in the piece's window, and whether its
// name holds a control character: fill_prefix's key, made without copying the name. The folded
// bytes are laid down one by one and turned into the key's words four at a time, which is as
// fast as shifting each byte into its word and 160 bytes smaller, room the part needs.
static bool make_key(const PieceBytes* record, uint16_t room, uint32_t index, SortKey& key) {
    const uint16_t length = smaller<uint16_t>(record[name_length_offset], room);
    const uint16_t in_prefix = smaller<uint16_t>(length, prefix_size);
    const PieceBytes* name = record + name_offset;
    unsigned char bytes[prefix_size] = {};
    uint8_t control = 0;
    for (uint16_t letter = 0; letter < in_prefix; ++letter) {
        const unsigned char byte = name[letter];
        control |= byte < 32;
        bytes[letter] = folded_with_underscores[byte];
    }
    for (uint16_t letter = in_prefix; letter < length; ++letter)
        control |= name[letter] < 32;
    if (in_prefix < prefix_size)
        bytes[in_prefix] = stored_line_end;
    for (uint16_t word = 0; word < prefix_words; ++word) {
        uint32_t value = 0;
        __builtin_memcpy(&value, bytes + 4 * word, sizeof value);
        key.words[word] = __builtin_bswap32(value);
    }
    key.index = static_cast<uint16_t>(index);
    return control != 0;
}

// A run of keys made in the block, moved to its place in extended memory after the records.
static void move_run_out(const SortedRange& range, uint32_t run_first, uint32_t count) {
    const FarAreas& areas = *range.areas;
    move_extended(areas, areas.spare_offset + run_first * sizeof(SortKey), {range.keys, 0},
                  count * sizeof(SortKey), Direction::ToExtended);
}

// The keys of the piece's areas that the range holds, counting the empty ones and noting the
// first whose name holds a control character, since the name list SORT orders is a text of
// lines.
static void keys_of_piece(void* context, FarAddress piece, uint32_t first_area, uint16_t count) {
    SortedRange& range = *static_cast<SortedRange*>(context);
    if (range.keys == 0 && !range.keys_missing)
        place_keys(range);
    const bool in_runs =
        range.areas->store == AreaStore::Extended && range.sorted_in == SortedIn::MergedOrder;
    const uint32_t from = first_area > range.first ? first_area : range.first;
    const uint32_t end = smaller(first_area + count, range.end);
    const uint32_t record_size = range.areas->kind->record_size;
    const auto room = static_cast<uint16_t>(record_size - name_offset);
    check_far_window(piece, count * record_size);
    for (uint32_t index = from; index < end && !range.keys_missing; ++index) {
        SortKey key;
        load_keys_segment(piece.segment);
        const auto* record = reinterpret_cast<PieceBytes*>(
            static_cast<uintptr_t>(piece.offset + (index - first_area) * record_size));
        if (make_key(record, room, index, key) && range.control_area == range.end)
            range.control_area = index;
        if (key.words[0] >> 24 == stored_line_end)
            ++range.empty_count;
        const uint32_t place = index - range.first;
        // A run's keys fill one window, the runs of a DOS block each a segment of their own.
        const FarAddress target = {
            static_cast<uint16_t>(range.keys + (in_runs ? 0 : place / run_keys * run_paragraphs)),
            static_cast<uint16_t>(place % run_keys * sizeof(SortKey))};
        check_far_window(target, sizeof key);
        load_gs(target.segment);
        GsKey* stored = reinterpret_cast<GsKey*>(static_cast<uintptr_t>(target.offset));
        for (uint16_t word = 0; word < prefix_words; ++word)
            stored->words[word] = key.words[word];
        stored->index = key.index;
        if (in_runs && (place % run_keys == run_keys - 1 || index + 1 == range.end))
            move_run_out(range, place - place % run_keys, place % run_keys + 1);
    }
}

// Each run sorted in its own window: in extended memory moved into the block and back.
static void sort_runs(const FarAreas& areas, SortedRange& range) {
    const uint32_t count = range.end - range.first;
    const bool extended = areas.store == AreaStore::Extended;
    for (uint32_t first = 0; first < count; first += run_keys) {
        const uint32_t keys = smaller(count - first, run_keys);
        const uint32_t offset = areas.spare_offset + first * sizeof(SortKey);
        const auto window = static_cast<uint16_t>(range.keys + (first / run_keys) * run_paragraphs);
        if (extended)
            move_extended(areas, offset, {range.keys, 0}, keys * sizeof(SortKey),
                          Direction::FromExtended);
        sort_keys(areas, {extended ? range.keys : window, 0, keys}, 0);
        if (extended)
            move_extended(areas, offset, {range.keys, 0}, keys * sizeof(SortKey),
                          Direction::ToExtended);
    }
}

namespace {
// A sorted run being merged: its keys up to `end` (places in the range), those from `next` on
// not yet fetched; from extended memory through a buffer of them in the keys' block.
struct MergedRun {
    uint32_t next = 0;
    uint32_t end = 0;
    uint16_t buffered = 0;
    uint16_t used = 0;
};

// A spent run's head: after every key, since no area has this number, so that a match needs no
// test of whether a run is spent.
constexpr uint16_t spent_index = 0xFFFF;
constexpr SortKey spent_head = {
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, spent_index};

// The runs' heads in a tree of losers: each inner node holds the run that lost the match of its
// two sides, `tree[0]` the run whose head comes first, and the leaves are the runs; so a key
// taken costs one match a level, against two of a heap.
struct Merge {
    MergedRun runs[most_runs];
    SortKey heads[most_runs];
    uint8_t tree[most_runs];
    uint8_t run_count = 0;
    uint16_t buffer_keys = 0;
};
} // namespace

// The run's next key into its head; the run spent where it has none.
static void advance(const FarAreas& areas, const SortedRange& range, Merge& merge, uint8_t run) {
    MergedRun& merged = merge.runs[run];
    if (merged.used == merged.buffered && merged.next == merged.end) {
        merge.heads[run] = spent_head;
        return;
    }
    if (areas.store == AreaStore::Conventional) {
        merge.heads[run] = key_at(range.keys, merged.next++);
        return;
    }
    const uint32_t buffer_first = uint32_t{run} * merge.buffer_keys;
    if (merged.used == merged.buffered) {
        merged.buffered =
            static_cast<uint16_t>(smaller<uint32_t>(merge.buffer_keys, merged.end - merged.next));
        merged.used = 0;
        move_extended(areas, areas.spare_offset + merged.next * sizeof(SortKey),
                      far_address(range.keys, buffer_first * sizeof(SortKey)),
                      uint32_t{merged.buffered} * sizeof(SortKey), Direction::FromExtended);
        merged.next += merged.buffered;
    }
    // The buffers lie in the keys' block, which is one window.
    load_keys_segment(range.keys);
    merge.heads[run] = load_key(buffer_first + merged.used++);
}

// Heads compare by their keys, which hold their names' first bytes, in one pass over the words;
// where those agree and the names go on, by the whole names, read again. A spent run comes after
// every other.
static bool run_before(const FarAreas& areas, const Merge& merge, uint8_t first, uint8_t second) {
    const SortKey& one = merge.heads[first];
    const SortKey& other = merge.heads[second];
    for (uint16_t word = 0; word < prefix_words; ++word) {
        if (one.words[word] != other.words[word])
            return one.words[word] < other.words[word];
    }
    if (holds_line_end(one) || one.index == spent_index || other.index == spent_index)
        return one.index < other.index;
    return names_before(areas, one, other);
}

// The run's new head played up the tree from its leaf: at each node the loser stays and the
// winner goes on. Where a node is still free (as the tree is first filled), the run waits there
// for the other side's winner.
static void play_up(const FarAreas& areas, Merge& merge, uint8_t run, bool filling) {
    uint8_t winner = run;
    for (uint32_t node = (uint32_t{run} + merge.run_count) / 2; node > 0; node /= 2) {
        if (filling && merge.tree[node] == most_runs) {
            merge.tree[node] = winner;
            return;
        }
        if (run_before(areas, merge, merge.tree[node], winner)) {
            const uint8_t loser = winner;
            winner = merge.tree[node];
            merge.tree[node] = loser;
        }
    }
    merge.tree[0] = winner;
}

static uint32_t order_offset(const FarAreas& areas) {
    return areas.spare_offset + areas.count * static_cast<uint32_t>(sizeof(SortKey));
}

// The order written into its DOS block, or a window at a time through the pieces' block, which
// the writing needs only later, into extended memory.
static void emit_order(const SortedRange& range, uint32_t place, uint16_t index, uint32_t count) {
    const FarAreas& areas = *range.areas;
    if (areas.store == AreaStore::Conventional) {
        far_copy_out(far_address(range.order, place * sizeof index), &index, sizeof index);
        return;
    }
    const uint32_t in_window = place % order_window;
    if (in_window == 0)
        check_far_window({areas.piece, 0}, order_window * sizeof index);
    load_gs(areas.piece);
    *key_number(in_window) = index;
    if (in_window + 1 < order_window && place + 1 < count)
        return;
    move_extended(areas, order_offset(areas) + (place - in_window) * sizeof index, {areas.piece, 0},
                  (in_window + 1) * sizeof index, Direction::ToExtended);
}

// The runs merged into the order of the whole range, after the runs.
[[gnu::noinline]] static void merge_runs(const FarAreas& areas, SortedRange& range) {
    // On the stack, which has room for it, rather than in the segment's data.
    Merge merge;
    const uint32_t count = range.end - range.first;
    merge.run_count = static_cast<uint8_t>((count + run_keys - 1) / run_keys);
    merge.buffer_keys = static_cast<uint16_t>(run_keys / merge.run_count);
    for (uint8_t run = 0; run < merge.run_count; ++run) {
        merge.runs[run] = {run * run_keys, smaller(run * run_keys + run_keys, count), 0, 0};
        merge.tree[run] = most_runs;
    }
    for (uint8_t run = 0; run < merge.run_count; ++run) {
        advance(areas, range, merge, run);
        play_up(areas, merge, run, true);
    }
    for (uint32_t place = 0; place < count; ++place) {
        const uint8_t run = merge.tree[0];
        emit_order(range, place, merge.heads[run].index, count);
        advance(areas, range, merge, run);
        play_up(areas, merge, run, false);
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
// Each position of the new file is told twice, for the count and for the writing, so the
// keys' block, one window, is read through GS, checked where its window is chosen.
static uint32_t sorted_index(SortedRange& range, uint32_t place) {
    if (range.sorted_in == SortedIn::Keys) {
        load_gs(range.keys);
        return reinterpret_cast<GsKey*>(static_cast<uintptr_t>(place * sizeof(SortKey)))->index;
    }
    uint16_t index = 0;
    if (range.areas->store == AreaStore::Conventional) {
        far_copy_in(&index, far_address(range.order, place * sizeof index), sizeof index);
        return index;
    }
    if (place < range.window_first || place >= range.window_first + range.window_count) {
        range.window_first = place - place % order_window;
        range.window_count = smaller(order_window, range.end - range.first - range.window_first);
        move_extended(*range.areas, order_offset(*range.areas) + range.window_first * 2,
                      {range.keys, 0}, range.window_count * 2, Direction::FromExtended);
        check_far_window({range.keys, 0}, range.window_count * sizeof index);
    }
    load_gs(range.keys);
    return number_at(place - range.window_first);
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
    // The keys are made as the file is read, of the range's areas that the file holds.
    sorted.areas = &areas;
    sorted.lower = lower;
    sorted.upper = upper;
    areas.piece_seen = keys_of_piece;
    areas.piece_context = &sorted;
    read_far_areas(kind, areas, spare_per_area);
    if (sorted.keys == 0 && !sorted.keys_missing)
        place_keys(sorted);
    add_written(kept_command,
                [&](TextWriter& writer) { write_sort_command(writer, lower, upper); });
    const uint32_t count = areas.count;
    const uint32_t last = upper == last_area_marker ? count : upper;
    if (last > count + 1)
        refuse_upper_past(kind, count, last);
    if (sorted.keys_missing)
        refuse_for_memory();
    if (sorted.control_area != sorted.end)
        refuse_control_character(areas, sorted.control_area);
    // A range too large for one window is sorted in runs before anything is shown, to be merged
    // once the sorting is told.
    if (sorted.sorted_in == SortedIn::MergedOrder)
        sort_runs(areas, sorted);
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
