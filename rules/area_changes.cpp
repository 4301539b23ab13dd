// Comparing the layout of a new area file with the old areas, and the summary that tells the
// operator what changed. Runs of areas that keep their numbers are passed over whole, so that
// the comparison costs little beside the writing, which is what makes a large file slow.
#include "rules/area_changes.h"

#include "rules/shown_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
// How many overwritten areas, and how many runs of emptied ones, a summary names before it
// only counts the rest: enough to recognise a slip, short enough to read.
constexpr std::size_t named_in_summary = 5;

// The walk along the new file: where it stands, and which old areas it has placed.
struct ChangeWalk {
    const AreaFileContent* areas = nullptr;
    // Which old areas are named, as the operation learned it or read in one pass along the
    // file: the walk meets the old areas in the new file's order, which for a sort is scattered
    // over the whole file, where a look at each record would be slow.
    std::vector<unsigned char> read_named;
    const unsigned char* named = nullptr;
    std::size_t position = 0;
    std::vector<unsigned char> placed;
    // Old named areas whose number holds an empty area in the new file.
    std::vector<unsigned char> now_empty;
    // The last number found emptied, 0 before the first.
    std::size_t last_emptied = 0;
    AreaChanges* changes = nullptr;
};

} // namespace

std::string count_of_areas(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " area" : " areas");
}

static bool is_named(const AreaFileContent& areas, std::size_t index) {
    return !is_empty_area(record_at(areas, index));
}

// Whether the new record at `position`, made from old area `source`, is the old record there.
static bool same_record(const AreaFileContent& areas, std::size_t position, std::size_t source,
                        Naming naming) {
    if (position >= areas.count)
        return false;
    const unsigned char* old = record_at(areas, position).data();
    const unsigned char* made = record_at(areas, source).data();
    if (naming == Naming::Kept)
        return source == position || std::memcmp(made, old, areas.record_size) == 0;
    return old[name_length_offset] == 0 && std::memcmp(made, old, name_length_offset) == 0 &&
           std::memcmp(made + name_offset, old + name_offset, areas.record_size - name_offset) == 0;
}

// Runs of emptied numbers are kept as far as the summary names them.
static void note_emptied(ChangeWalk& walk, std::size_t number) {
    AreaChanges& changes = *walk.changes;
    std::vector<AreaNumbers>& runs = changes.first_emptied;
    const bool continues_run = walk.last_emptied != 0 && walk.last_emptied + 1 == number;
    ++changes.emptied;
    walk.last_emptied = number;
    if (continues_run && !runs.empty() && runs.back().last + 1 == number)
        runs.back().last = number;
    else if (!continues_run && runs.size() < named_in_summary)
        runs.push_back({number, number});
}

static void walk_record(ChangeWalk& walk, std::size_t source, Naming naming) {
    const AreaFileContent& areas = *walk.areas;
    AreaChanges& changes = *walk.changes;
    const std::size_t position = walk.position++;
    const bool named_now = naming == Naming::Kept && walk.named[source] != 0;
    if (named_now) {
        walk.placed[source] = 1;
        if (source != position)
            ++changes.renumbered;
    }
    if (!named_now && position < areas.count)
        walk.now_empty[position] = 1;
    if (changes.sameness == Sameness::Same && !same_record(areas, position, source, naming))
        changes.sameness = Sameness::Differs;
}

static void walk_piece(ChangeWalk& walk, const LayoutPiece& piece) {
    // Areas that keep their numbers and names change nothing.
    if (piece.naming == Naming::Kept && piece.first == walk.position) {
        std::memset(walk.placed.data() + piece.first, 1, piece.count);
        walk.position += piece.count;
        return;
    }
    for (std::size_t record = 0; record < piece.count; ++record)
        walk_record(walk, std::size_t{piece.first} + record, piece.naming);
}

// An old named area that the new file does not hold is overwritten; one that moved away and
// left an empty area at its number has emptied that number.
static void find_lost_and_left(const AreaKind& kind, ChangeWalk& walk) {
    const AreaFileContent& areas = *walk.areas;
    AreaChanges& changes = *walk.changes;
    for (std::size_t index = 0; index < areas.count; ++index) {
        if (walk.named[index] == 0)
            continue;
        if (walk.placed[index] != 0 && walk.now_empty[index] != 0)
            note_emptied(walk, index + 1);
        if (walk.placed[index] != 0)
            continue;
        ++changes.overwritten;
        if (changes.first_overwritten.size() < named_in_summary)
            changes.first_overwritten.push_back(
                {index + 1, shown_text(area_name(kind, record_at(areas, index)))});
    }
}

static void read_named_areas(ChangeWalk& walk) {
    const AreaFileContent& areas = *walk.areas;
    walk.read_named.resize(areas.count);
    for (std::size_t index = 0; index < areas.count; ++index)
        walk.read_named[index] = is_named(areas, index) ? 1 : 0;
    walk.named = walk.read_named.data();
}

void describe_changes(const AreaKind& kind, const AreaFileContent& areas,
                      const NamedAreas& known_named, const AreaLayout& layout,
                      AreaChanges& changes) {
    changes = AreaChanges{};
    ChangeWalk walk = {.areas = &areas,
                       .named = known_named.data(),
                       .placed = std::vector<unsigned char>(areas.count),
                       .now_empty = std::vector<unsigned char>(areas.count),
                       .changes = &changes};
    if (known_named.size() != areas.count)
        read_named_areas(walk);
    for (std::size_t index = 0; index < layout.pieces.count; ++index)
        walk_piece(walk, layout.pieces.items[index]);
    changes.old_count = areas.count;
    changes.new_count = walk.position;
    if (changes.new_count != changes.old_count)
        changes.sameness = Sameness::Differs;
    find_lost_and_left(kind, walk);
}

std::size_t count_differing_areas(const AreaFileContent& first, const AreaFileContent& second) {
    const std::size_t common = std::min(first.count, second.count);
    std::size_t differing = std::max(first.count, second.count) - common;
    for (std::size_t index = 0; index < common; ++index) {
        if (std::memcmp(record_at(first, index).data(), record_at(second, index).data(),
                        first.record_size) != 0)
            ++differing;
    }
    return differing;
}
