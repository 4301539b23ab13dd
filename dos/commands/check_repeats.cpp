// Finding the names that repeat: digests gathered a share at a time and sorted in far memory,
// then the first groups by name kept with a bit an area for their members.
#include "dos/commands/check_repeats.h"

#include "dos/engine/area_folder.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_report.h"
#include "platform/dos/far_memory.h"
#include "platform/memory_text.h"
#include "rules/check_texts.h"
#include "rules/name_order.h"
#include "rules/shown_text.h"

namespace {
// A digest and the areas that gave it: the first (lowest) number and how many. Equal digests
// met within one share are merged when the block fills, so a name that repeats thousands of
// times takes one entry.
struct DigestEntry {
    uint32_t low;
    uint32_t high;
    uint16_t first;
    uint16_t count;
};
constexpr uint32_t entry_size = sizeof(DigestEntry);
static_assert(entry_size == 12);

// A bit an area: 65,534 areas take 8 KiB.
constexpr uint32_t bitmap_bytes = (most_areas + 7) / 8;
constexpr size_t longest_name = largest_record_size - name_offset;

// A group kept to be shown: its first area's name, and its areas as bits from `first` on;
// the bits below `first` are a former group's, never read again.
struct KeptGroup {
    uint16_t members = 0;
    uint32_t first = 0;
    size_t length = 0;
    char name[longest_name] = {};
};
} // namespace

struct RepeatSearch {
    const AreaKind* kind = nullptr;
    uint32_t checked = 0;
    uint32_t shares = 1;
    uint32_t share = 0;
    RepeatPass pass = RepeatPass::Gather;
    // A share overflowed in this pass, which gathers nothing more.
    bool restarting = false;
    uint16_t entries = 0;
    uint32_t capacity = 0;
    uint32_t filled = 0;
    // The entries, the first areas of the groups, and the kept groups' members.
    uint16_t entry_block = 0;
    uint16_t firsts = 0;
    uint16_t member_bits = 0;
    uint32_t groups = 0;
    size_t kept_count = 0;
    KeptGroup kept[repeats_shown];
};

// In the zero data, not on the 8 KiB stack.
static RepeatSearch search_state;

static uint16_t block_of(uint32_t bytes) {
    uint16_t segment = 0;
    uint16_t largest = 0;
    if (dos_allocate(static_cast<uint16_t>((bytes + 15) / 16), segment, largest) != DosError::None)
        refuse_for_memory();
    return segment;
}

static void clear_far(uint16_t segment, uint32_t bytes) {
    static const uint8_t zeros[256] = {};
    for (uint32_t done = 0; done < bytes; done += sizeof zeros) {
        const uint32_t left = bytes - done;
        far_copy_out(far_address(segment, done), zeros,
                     static_cast<uint16_t>(left < sizeof zeros ? left : sizeof zeros));
    }
}

// The largest block DOS gives for the entries, at most as many as there are named areas.
static void take_entry_block(RepeatSearch& search, uint32_t named) {
    uint16_t segment = 0;
    uint16_t largest = 0;
    (void)dos_allocate(0xFFFF, segment, largest);
    const uint32_t most = static_cast<uint32_t>(largest) * 16 / entry_size;
    // A share needs room to merge in; fewer than this many entries would take a pass an area.
    if (most < 64)
        refuse_for_memory();
    const uint32_t capacity = smaller<uint32_t>(most, larger<uint32_t>(named, 1));
    search.capacity = capacity;
    search.entry_block = block_of(capacity * entry_size);
    // A quarter to spare, since the digests do not fall evenly into the shares.
    const uint32_t wanted = named + named / 4;
    search.shares = named <= capacity ? 1 : (wanted + capacity - 1) / capacity;
}

RepeatSearch& start_repeat_search(const AreaKind& kind, uint32_t checked, uint32_t named) {
    RepeatSearch& search = search_state;
    search.kind = &kind;
    search.checked = checked;
    search.firsts = block_of(bitmap_bytes);
    search.member_bits = block_of(bitmap_bytes * repeats_shown);
    clear_far(search.firsts, bitmap_bytes);
    clear_far(search.member_bits, bitmap_bytes * repeats_shown);
    take_entry_block(search, named);
    return search;
}

RepeatPass next_repeat_pass(const RepeatSearch& search) {
    return search.pass;
}

// FNV-1a over the folded bytes, 64 bits: two different names give the same digest about once
// in 2^64 pairs.
static uint64_t digest_of(TextView name) {
    uint64_t digest = 14695981039346656037ULL;
    for (const char letter : name) {
        digest ^= fold_letter(static_cast<unsigned char>(letter));
        digest *= 1099511628211ULL;
    }
    return digest;
}

static FarAddress entry_address(const RepeatSearch& search, uint32_t index) {
    return far_address(search.entry_block, index * entry_size);
}

static DigestEntry entry_at(const RepeatSearch& search, uint32_t index) {
    DigestEntry entry;
    far_copy_in(&entry, entry_address(search, index), entry_size);
    return entry;
}

static void put_entry(const RepeatSearch& search, uint32_t index, const DigestEntry& entry) {
    far_copy_out(entry_address(search, index), &entry, entry_size);
}

static bool digest_below(const DigestEntry& first, const DigestEntry& second) {
    return first.high != second.high ? first.high < second.high : first.low < second.low;
}

static bool same_digest(const DigestEntry& first, const DigestEntry& second) {
    return first.high == second.high && first.low == second.low;
}

static void sift_down(const RepeatSearch& search, uint32_t root, uint32_t count) {
    DigestEntry moving = entry_at(search, root);
    for (;;) {
        uint32_t child = 2 * root + 1;
        if (child >= count)
            break;
        DigestEntry larger_child = entry_at(search, child);
        if (child + 1 < count) {
            const DigestEntry right = entry_at(search, child + 1);
            if (digest_below(larger_child, right)) {
                larger_child = right;
                ++child;
            }
        }
        if (!digest_below(moving, larger_child))
            break;
        put_entry(search, root, larger_child);
        root = child;
    }
    put_entry(search, root, moving);
}

static void sort_entries(const RepeatSearch& search, uint32_t count) {
    for (uint32_t root = count / 2; root-- > 0;)
        sift_down(search, root, count);
    for (uint32_t end = count; end > 1; --end) {
        const DigestEntry top = entry_at(search, 0);
        put_entry(search, 0, entry_at(search, end - 1));
        put_entry(search, end - 1, top);
        sift_down(search, 0, end - 1);
    }
}

// Sorted, equal digests become one entry with the lowest number and the sum of the counts.
static void merge_entries(RepeatSearch& search) {
    sort_entries(search, search.filled);
    uint32_t kept = 0;
    for (uint32_t index = 0; index < search.filled; ++index) {
        const DigestEntry entry = entry_at(search, index);
        if (kept > 0) {
            DigestEntry last = entry_at(search, kept - 1);
            if (same_digest(last, entry)) {
                last.first = smaller(last.first, entry.first);
                last.count = static_cast<uint16_t>(last.count + entry.count);
                put_entry(search, kept - 1, last);
                continue;
            }
        }
        put_entry(search, kept++, entry);
    }
    search.filled = kept;
}

// A share whose distinct digests pass the block, which the spread of the digests can make:
// every share is gathered again, twice as many of them.
static void start_again_with_more_shares(RepeatSearch& search) {
    search.shares *= 2;
    search.share = 0;
    search.groups = 0;
    search.filled = 0;
    search.restarting = true;
    clear_far(search.firsts, bitmap_bytes);
}

static void gather(RepeatSearch& search, uint32_t index, TextView name) {
    if (search.restarting)
        return;
    const uint64_t digest = digest_of(name);
    const uint32_t high = static_cast<uint32_t>(digest >> 32);
    if (high % search.shares != search.share)
        return;
    if (search.filled == search.capacity) {
        merge_entries(search);
        if (search.filled == search.capacity)
            return start_again_with_more_shares(search);
    }
    put_entry(search, search.filled++,
              {static_cast<uint32_t>(digest), high, static_cast<uint16_t>(index), 1});
}

static bool bit_at(uint16_t segment, uint32_t index) {
    return (far_read_byte(far_address(segment, index / 8)) >> (index % 8) & 1) != 0;
}

static void set_bit(uint16_t segment, uint32_t index) {
    const FarAddress address = far_address(segment, index / 8);
    far_write_byte(address, static_cast<uint8_t>(far_read_byte(address) | 1 << (index % 8)));
}

static uint16_t group_bits(const RepeatSearch& search, size_t slot) {
    return static_cast<uint16_t>(search.member_bits + slot * ((bitmap_bytes + 15) / 16));
}

// The order of the host's note: the folded names byte by byte, unsigned, a name before the
// longer names it begins.
static int compare_names(TextView first, TextView second) {
    const size_t common = smaller(first.size(), second.size());
    for (size_t index = 0; index < common; ++index) {
        const unsigned char one = fold_letter(static_cast<unsigned char>(first[index]));
        const unsigned char other = fold_letter(static_cast<unsigned char>(second[index]));
        if (one != other)
            return one < other ? -1 : 1;
    }
    if (first.size() == second.size())
        return 0;
    return first.size() < second.size() ? -1 : 1;
}

static TextView kept_name(const KeptGroup& group) {
    return {group.name, group.length};
}

// The slot a new group takes: a free one, or the one whose name comes last where the new name
// comes before it; none where it comes after every kept name.
static size_t slot_for(const RepeatSearch& search, TextView name) {
    if (search.kept_count < repeats_shown)
        return search.kept_count;
    size_t last = 0;
    for (size_t slot = 1; slot < search.kept_count; ++slot) {
        if (compare_names(kept_name(search.kept[last]), kept_name(search.kept[slot])) < 0)
            last = slot;
    }
    return compare_names(name, kept_name(search.kept[last])) < 0 ? last : repeats_shown;
}

static void pick(RepeatSearch& search, uint32_t index, TextView name) {
    for (size_t slot = 0; slot < search.kept_count; ++slot) {
        KeptGroup& group = search.kept[slot];
        if (compare_names(name, kept_name(group)) != 0)
            continue;
        set_bit(group_bits(search, slot), index);
        ++group.members;
        return;
    }
    if (!bit_at(search.firsts, index))
        return;
    const size_t slot = slot_for(search, name);
    if (slot == repeats_shown)
        return;
    if (slot == search.kept_count)
        ++search.kept_count;
    KeptGroup& group = search.kept[slot];
    group.members = 1;
    group.first = index;
    group.length = name.size();
    for (size_t letter = 0; letter < name.size(); ++letter)
        group.name[letter] = name[letter];
    set_bit(group_bits(search, slot), index);
}

void see_repeat_name(RepeatSearch& search, uint32_t index, TextView name) {
    if (search.pass == RepeatPass::Gather)
        return gather(search, index, name);
    if (search.pass == RepeatPass::Pick)
        pick(search, index, name);
}

// The share's groups are counted and their first areas marked.
static void end_share(RepeatSearch& search) {
    merge_entries(search);
    for (uint32_t index = 0; index < search.filled; ++index) {
        const DigestEntry entry = entry_at(search, index);
        if (entry.count < 2)
            continue;
        ++search.groups;
        set_bit(search.firsts, entry.first);
    }
    search.filled = 0;
    if (++search.share == search.shares)
        search.pass = RepeatPass::Pick;
}

void end_repeat_pass(RepeatSearch& search) {
    if (search.restarting) {
        search.restarting = false;
        return;
    }
    if (search.pass == RepeatPass::Gather)
        return end_share(search);
    search.pass = RepeatPass::Done;
}

// The numbers of the group's areas, from its first, with the joints of the host's list.
static void put_members(const RepeatSearch& search, size_t slot) {
    const KeptGroup& group = search.kept[slot];
    const uint16_t bits = group_bits(search, slot);
    size_t told = 0;
    for (uint32_t index = group.first; index < search.checked && told < group.members; ++index) {
        if (!bit_at(bits, index))
            continue;
        MessageText number;
        add(number, repeat_joint(told++, group.members));
        add_number(number, index + 1);
        put_bytes(console_output, number.bytes, number.length);
    }
}

static void tell_group(const RepeatSearch& search, size_t slot) {
    const KeptGroup& group = search.kept[slot];
    MessageText start;
    add_written(start, [&](TextWriter& writer) { write_repeat_start(writer, *search.kind); });
    put_bytes(console_output, start.bytes, start.length);
    put_members(search, slot);
    char shown[longest_name];
    const size_t length = write_shown_text(group.name, group.length, shown);
    char end[longest_name + 64];
    TextWriter writer = {.bytes = end, .capacity = sizeof end, .length = 0};
    write_repeat_end(writer, TextView(shown, length));
    put_bytes(console_output, end, writer.length);
    put_text(console_output, "\n");
}

void tell_repeats(RepeatSearch& search) {
    bool told[repeats_shown] = {};
    for (size_t round = 0; round < search.kept_count; ++round) {
        size_t first = repeats_shown;
        for (size_t slot = 0; slot < search.kept_count; ++slot) {
            if (!told[slot] &&
                (first == repeats_shown ||
                 compare_names(kept_name(search.kept[slot]), kept_name(search.kept[first])) < 0))
                first = slot;
        }
        told[first] = true;
        tell_group(search, first);
    }
    if (search.groups > repeats_shown) {
        MessageText more;
        add_written(more, [&](TextWriter& writer) {
            write_more_repeats(writer, search.groups - repeats_shown);
        });
        put_text(console_output, more.bytes);
        put_text(console_output, "\n");
    }
    (void)dos_free(search.entry_block);
    (void)dos_free(search.member_bits);
    (void)dos_free(search.firsts);
}
