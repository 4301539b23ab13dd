// The keyed sort of lines held in memory: the lines are entries pointing into the text, each
// carrying the start of its line as numbers so that nearly every comparison is settled without a
// look at the text; every block is taken so that running out of memory is reported, not thrown.
#include "engine/name_keys.h"

#include "platform/report.h"
#include "platform/system.h"
#include "platform/thread_runner.h"
#include "rules/memory_block.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::size_t key_size = key_words * 8;

} // namespace

namespace {
// What the comparison of two entries needs to look at their lines.
struct SortInput {
    const LineSource& lines;
    const FoldTable& table;
    Blanks blanks;
};
} // namespace

static std::string_view text_of(const SortInput& input, std::size_t number, std::size_t from) {
    const TextLine line = input.lines.line_at(input.lines.context, number);
    return input.lines.content.substr(line.offset + from, line.length - from);
}

static bool holds_control_character(std::string_view text) {
    for (const char letter : text) {
        if (static_cast<unsigned char>(letter) < 32)
            return true;
    }
    return false;
}

// Eight stored bytes as one word whose order is theirs.
static std::uint64_t word_of(const unsigned char* bytes) {
    std::uint64_t word = 0;
    for (std::size_t index = 0; index < 8; ++index)
        word = word << 8 | bytes[index];
    return word;
}

// The key's bytes are laid out first and read as words after, which the compiler turns into a
// few loads; a name is looked at once, for its key and its control characters together. This is
// the way for a line too near the end of the text to read a whole key's bytes from where it lies.
static LineEntry entry_of_bytes(const SortInput& input, std::size_t number, bool& control) {
    const std::string_view text = text_of(input, number, 0);
    unsigned char stored[key_size] = {};
    const std::size_t taken = std::min(text.size(), key_size);
    unsigned char lowest = 255;
    for (std::size_t position = 0; position < taken; ++position) {
        const auto byte = static_cast<unsigned char>(text[position]);
        lowest = std::min(lowest, byte);
        stored[position] = input.table[byte];
    }
    if (taken < key_size)
        stored[taken] = static_cast<unsigned char>(stored_line_end);
    control = lowest < 32 || holds_control_character(text.substr(taken));
    LineEntry entry = {{}, number};
    for (std::size_t word = 0; word < key_words; ++word)
        entry.key[word] = word_of(stored + word * 8);
    return entry;
}

// Eight bytes at once, each in its own lane of a word: no sum below carries from one lane into
// the next, since each adds to at most seven bits of its lane.
constexpr std::uint64_t every_lane = 0x0101010101010101u;
constexpr std::uint64_t lane_tops = 0x8080808080808080u;

// The top bit of every lane whose byte is below the limit (at most 128), and no other bit.
static std::uint64_t lanes_below(std::uint64_t word, unsigned limit) {
    return ~(((word & ~lane_tops) + (128 - limit) * every_lane) | word) & lane_tops;
}

// A to Z become a to z, and where asked a blank becomes the underscore it stands for, as the
// fold table has it.
static std::uint64_t folded_word(std::uint64_t word, Blanks blanks) {
    const std::uint64_t capitals = lanes_below(word, 'Z' + 1) & ~lanes_below(word, 'A');
    word |= capitals >> 2;
    if (blanks == Blanks::AsUnderscores)
        word += (lanes_below(word ^ (' ' * every_lane), 1) >> 7) * ('_' - ' ');
    return word;
}

// The lanes of the bytes before the line's end, `inside` of them, counted from the top.
static std::uint64_t lanes_inside(std::size_t inside) {
    return inside >= 8 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> (8 * inside));
}

// The same key as entry_of_bytes, made from the key's bytes read as three words where the
// line lies: a name takes three loads and a few operations on each instead of a step a byte.
static LineEntry entry_of_words(const SortInput& input, std::size_t number, TextLine line,
                                bool& control) {
    const char* bytes = input.lines.content.data() + line.offset;
    std::uint64_t below_blank = 0;
    LineEntry entry = {{}, number};
    for (std::size_t word = 0; word < key_words; ++word) {
        const std::size_t start = word * 8;
        const std::size_t inside = line.length > start ? line.length - start : 0;
        const std::uint64_t lanes = lanes_inside(inside);
        const std::uint64_t raw = word_of(reinterpret_cast<const unsigned char*>(bytes + start));
        below_blank |= lanes_below(raw, ' ') & lanes;
        std::uint64_t key = folded_word(raw, input.blanks) & lanes;
        if (line.length >= start && inside < 8)
            key |= std::uint64_t{stored_line_end} << (56 - 8 * inside);
        entry.key[word] = key;
    }
    control = below_blank != 0 ||
              (line.length > key_size &&
               holds_control_character(std::string_view(bytes + key_size, line.length - key_size)));
    return entry;
}

static LineEntry entry_of(const SortInput& input, std::size_t number, bool& control) {
    const TextLine line = input.lines.line_at(input.lines.context, number);
    if (input.lines.content.size() - line.offset < key_size)
        return entry_of_bytes(input, number, control);
    return entry_of_words(input, number, line, control);
}

// Equal keys: both lines reach past the key, or they are the same length and equal. Kept out
// of line, so that the comparison of keys, which settles nearly every pair, is small enough to
// be made where the sort makes it.
[[gnu::noinline]] static bool rest_sorts_before(const SortInput& input, const LineEntry& first,
                                                const LineEntry& second) {
    const std::string_view one = text_of(input, first.number, 0);
    const std::string_view other = text_of(input, second.number, 0);
    const std::size_t rest = std::min(key_size, std::min(one.size(), other.size()));
    const int order = compare_folded(input.table, one.substr(rest), other.substr(rest));
    return order != 0 ? order < 0 : first.number < second.number;
}

static_assert(key_words == 3, "the comparison below reads three words");

static inline bool sorts_before(const SortInput& input, const LineEntry& first,
                                const LineEntry& second) {
    if (first.key[0] != second.key[0])
        return first.key[0] < second.key[0];
    if (first.key[1] != second.key[1])
        return first.key[1] < second.key[1];
    if (first.key[2] != second.key[2])
        return first.key[2] < second.key[2];
    return rest_sorts_before(input, first, second);
}

namespace {

// Large inputs are worked on in parts side by side: the keys are made in parts of the lines,
// and the sort, once its first pass has put the entries in buckets by their first byte that
// differs, sorts the buckets side by side. Small inputs are not worth a thread, nor is a machine
// that gives the process one or two processors, where the threads would only take turns with
// the writing and with each other.
constexpr std::size_t most_parts = 4;
constexpr std::size_t smallest_part = 8192;
constexpr std::size_t fewest_processors_for_parts = 3;

struct KeyPass {
    const SortInput* input;
    LineEntry* entries;
    std::size_t count;
    std::size_t parts;
    // Each part's first line with a control character.
    std::array<std::size_t, most_parts> first_with_control;
};

} // namespace

std::size_t sort_part_count(std::size_t count) {
    const std::size_t usable = usable_processor_count();
    if (usable < fewest_processors_for_parts)
        return 1;
    std::size_t parts = 1;
    while (parts * 2 <= std::min(most_parts, usable) && count / (parts * 2) >= smallest_part)
        parts *= 2;
    return parts;
}

static void build_keys(void* context, std::size_t part) {
    KeyPass& pass = *static_cast<KeyPass*>(context);
    const std::size_t start = pass.count * part / pass.parts;
    const std::size_t end = pass.count * (part + 1) / pass.parts;
    pass.first_with_control[part] = pass.count;
    for (std::size_t number = start; number < end; ++number) {
        bool control = false;
        pass.entries[number] = entry_of(*pass.input, number, control);
        if (control && pass.first_with_control[part] == pass.count)
            pass.first_with_control[part] = number;
    }
}

namespace {
// Below this many entries a comparison sort is quicker than another pass over the bytes.
constexpr std::size_t smallest_radix_bucket = 48;
constexpr std::size_t byte_values = 256;
} // namespace

// The key's byte at a position, counted from 0.
static unsigned key_byte(const LineEntry& entry, std::size_t position) {
    return static_cast<unsigned>(entry.key[position / 8] >> (56 - 8 * (position % 8))) & 0xFF;
}

// The first key position from `position` on at which the two keys differ, or key_size.
static std::size_t first_difference(const LineEntry& one, const LineEntry& other,
                                    std::size_t position) {
    for (std::size_t word = position / 8; word < key_words; ++word) {
        std::uint64_t differing = one.key[word] ^ other.key[word];
        if (word == position / 8)
            differing &= ~std::uint64_t{0} >> (8 * (position % 8));
        if (differing != 0)
            return word * 8 + static_cast<std::size_t>(std::countl_zero(differing)) / 8;
    }
    return key_size;
}

// The first position from `position` on at which the entries' keys do not all agree: the bytes
// before it, shared by all, need no pass of their own.
static std::size_t first_disagreement(const LineEntry* entries, std::size_t count,
                                      std::size_t position) {
    std::size_t first = key_size;
    for (std::size_t index = 1; index < count && first > position; ++index)
        first = std::min(first, first_difference(entries[0], entries[index], position));
    return first;
}

static void compare_sort(const SortInput& input, LineEntry* entries, std::size_t count) {
    std::sort(entries, entries + count, [&input](const LineEntry& one, const LineEntry& other) {
        return sorts_before(input, one, other);
    });
}

// Puts the entries in the order of their key bytes from `position` on, in place, bucket by
// bucket (the names' first bytes, then the next within each bucket, and so on). A sort by
// comparison pays for nearly every comparison of unlike names with a branch the processor
// cannot foresee; counting bytes pays for none. Entries whose keys are equal, and small
// buckets, are left to the comparison, which orders them fully.
using ByteCounts = std::array<std::size_t, byte_values>;

// The byte values a pass met, lowest to highest, and how many entries hold each: a pass over
// names or digits meets a few dozen of the 256 values, and the loops over the buckets that follow
// it would otherwise cost more than the pass itself in the many small buckets deep in the sort.
struct ByteBuckets {
    ByteCounts sizes;
    unsigned lowest = byte_values;
    unsigned highest = 0;
};

// Counts the entries' bytes at the position, and keeps each entry's byte beside it in `homes`,
// where the distribution finds it without looking into the entry again.
static void count_bytes(const LineEntry* entries, unsigned char* homes, std::size_t count,
                        std::size_t position, ByteBuckets& buckets) {
    buckets.sizes.fill(0);
    unsigned lowest = byte_values - 1;
    unsigned highest = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const unsigned value = key_byte(entries[index], position);
        homes[index] = static_cast<unsigned char>(value);
        ++buckets.sizes[value];
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    buckets.lowest = lowest;
    buckets.highest = highest;
}

// Moves every entry into the bucket of its byte, in place: each entry taken out of a wrong
// bucket is swapped into its own until the one in hand belongs where it was. The bytes go along
// with their entries in `homes`, a small array that stays in the cache, so that the next swap
// waits only on a byte of it, not on a look into an entry.
static void distribute(LineEntry* entries, unsigned char* homes, const ByteBuckets& buckets) {
    ByteCounts next;
    ByteCounts ends;
    for (std::size_t value = buckets.lowest, start = 0; value <= buckets.highest; ++value) {
        next[value] = start;
        start += buckets.sizes[value];
        ends[value] = start;
    }
    for (std::size_t value = buckets.lowest; value <= buckets.highest; ++value) {
        while (next[value] < ends[value]) {
            const std::size_t place = next[value];
            unsigned home = homes[place];
            if (home == value) {
                ++next[value];
                continue;
            }
            LineEntry entry = entries[place];
            while (home != value) {
                const std::size_t there = next[home]++;
                std::swap(entry, entries[there]);
                const unsigned displaced = homes[there];
                homes[there] = static_cast<unsigned char>(home);
                home = displaced;
            }
            entries[place] = entry;
            homes[place] = static_cast<unsigned char>(value);
            ++next[value];
        }
    }
}

static void radix_sort(const SortInput& input, LineEntry* entries, unsigned char* homes,
                       std::size_t count, std::size_t position) {
    if (count >= smallest_radix_bucket)
        position = first_disagreement(entries, count, position);
    if (position == key_size || count < smallest_radix_bucket) {
        compare_sort(input, entries, count);
        return;
    }
    ByteBuckets buckets;
    count_bytes(entries, homes, count, position, buckets);
    distribute(entries, homes, buckets);
    for (std::size_t value = buckets.lowest, start = 0; value <= buckets.highest;
         start += buckets.sizes[value++]) {
        if (buckets.sizes[value] > 1)
            radix_sort(input, entries + start, homes + start, buckets.sizes[value], position + 1);
    }
}

namespace {
// The buckets of the sort's first pass, each sorted on its own from the next position on.
// Each part takes the next bucket as it finishes one, so that the parts stay busy however
// unlike the buckets' sizes are.
struct BucketSort {
    const SortInput* input;
    LineEntry* entries;
    unsigned char* homes;
    std::size_t position;
    ByteCounts starts;
    ByteBuckets buckets;
    std::atomic<std::size_t> next_bucket;
};
} // namespace

static void sort_buckets(void* context, std::size_t) {
    BucketSort& sort = *static_cast<BucketSort*>(context);
    const ByteCounts& sizes = sort.buckets.sizes;
    for (std::size_t bucket = sort.next_bucket++; bucket <= sort.buckets.highest;
         bucket = sort.next_bucket++) {
        if (sizes[bucket] > 1)
            radix_sort(*sort.input, sort.entries + sort.starts[bucket],
                       sort.homes + sort.starts[bucket], sizes[bucket], sort.position + 1);
    }
}

// Every entry has its own number, so no two compare equal: the order is the one a stable sort
// would give, whatever runs side by side.
static void sort_entries(const SortInput& input, LineEntry* entries, unsigned char* homes,
                         std::size_t count) {
    const std::size_t position = first_disagreement(entries, count, 0);
    const std::size_t parts = sort_part_count(count);
    if (parts == 1 || position == key_size) {
        radix_sort(input, entries, homes, count, 0);
        return;
    }
    BucketSort sort = {&input, entries, homes, position, {}, {}, {0}};
    count_bytes(entries, homes, count, position, sort.buckets);
    distribute(entries, homes, sort.buckets);
    for (std::size_t value = sort.buckets.lowest, start = 0; value <= sort.buckets.highest;
         start += sort.buckets.sizes[value++])
        sort.starts[value] = start;
    sort.next_bucket = sort.buckets.lowest;
    run_in_parallel(parts, sort_buckets, &sort);
}

static void report_exhausted_memory() {
    warn_verbatim(out_of_memory_text);
}

static SortInput input_of(const LineSource& lines, Blanks blanks) {
    return {lines, fold_table_of(blanks), blanks};
}

SortStatus make_line_keys(const LineSource& lines, Blanks blanks, LineKeys& keys) {
    const SortInput input = input_of(lines, blanks);
    const std::size_t parts = sort_part_count(lines.count);
    if (!reserve_items(keys.entries, lines.count)) {
        report_exhausted_memory();
        return SortStatus::OutOfMemory;
    }
    keys.entries.count = lines.count;
    KeyPass pass = {&input, keys.entries.items, lines.count, parts, {}};
    run_in_parallel(pass.parts, build_keys, &pass);
    keys.first_with_control =
        *std::min_element(pass.first_with_control.begin(),
                          pass.first_with_control.begin() + static_cast<long>(pass.parts));
    return SortStatus::Sorted;
}

SortStatus sort_keyed_lines(const LineSource& lines, Blanks blanks, LineKeys& keys) {
    const SortInput input = input_of(lines, blanks);
    MemoryBlock<unsigned char> homes;
    if (!reserve_items(homes, keys.entries.count)) {
        report_exhausted_memory();
        return SortStatus::OutOfMemory;
    }
    sort_entries(input, keys.entries.items, homes.items, keys.entries.count);
    return SortStatus::Sorted;
}
