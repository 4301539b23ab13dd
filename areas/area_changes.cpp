// Comparing the layout of a new area file with the old areas, and the summary that tells the
// operator what changed. Runs of areas that keep their numbers are passed over whole, so that
// the comparison costs little beside the writing, which is what makes a large file slow.
#include "areas/area_changes.h"

#include "platform/report.h"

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
struct Walk {
    const AreaFileContent* areas = nullptr;
    // Which old areas are named, as the operation learned it or read in one pass along the
    // file: the walk meets the old areas in the new file's order, which for a sort is scattered
    // over the whole file, and a look at a record there costs a miss of the cache.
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

// The verbs of the summary, as the command did it or as a preview says it would.
struct Phrases {
    std::string_view changed_number;
    std::string_view overwrote;
    std::string_view emptied;
    std::string_view grows;
};

constexpr Phrases done_phrases = {"changed number", "overwrote", "emptied", "grows"};
constexpr Phrases preview_phrases = {"would change number", "would overwrite", "would empty",
                                     "would grow"};
} // namespace

std::string count_of_areas(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " area" : " areas");
}

std::string printable_name(std::string_view name) {
    std::string shown(name);
    for (char& letter : shown) {
        if (static_cast<unsigned char>(letter) < 32 || letter == 127)
            letter = '?';
    }
    return shown;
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

Sameness sameness_of(const AreaFileContent& areas, const AreaLayout& layout) {
    std::size_t position = 0;
    for (std::size_t index = 0; index < layout.pieces.count; ++index) {
        const LayoutPiece& piece = layout.pieces.items[index];
        if (piece.naming == Naming::Kept && piece.first == position) {
            position += piece.count;
            continue;
        }
        for (std::uint32_t record = 0; record < piece.count; ++record, ++position) {
            if (!same_record(areas, position, std::size_t{piece.first} + record, piece.naming))
                return Sameness::Differs;
        }
    }
    return position == areas.count ? Sameness::Same : Sameness::Differs;
}

// Runs of emptied numbers are kept as far as the summary names them.
static void note_emptied(Walk& walk, std::size_t number) {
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

static void walk_record(Walk& walk, std::size_t source, Naming naming) {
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

static void walk_piece(Walk& walk, const LayoutPiece& piece) {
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
static void find_lost_and_left(const AreaKind& kind, Walk& walk) {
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
                {index + 1, printable_name(area_name(kind, record_at(areas, index)))});
    }
}

static void read_named_areas(Walk& walk) {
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
    Walk walk = {.areas = &areas,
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

// "4 areas: 5 \"Zeta Net\", 6 \"announcements\" and 2 more".
static std::string overwritten_list(const AreaChanges& changes) {
    std::string text = count_of_areas(changes.overwritten) + ": ";
    for (std::size_t index = 0; index < changes.first_overwritten.size(); ++index) {
        const NamedArea& area = changes.first_overwritten[index];
        text += (index == 0 ? "" : ", ") + std::to_string(area.number) + " \"" + area.name + "\"";
    }
    if (changes.overwritten > changes.first_overwritten.size())
        text += " and " + std::to_string(changes.overwritten - changes.first_overwritten.size()) +
                " more";
    return text;
}

// "5 areas: 20 to 23, 25 and 3 more".
static std::string emptied_list(const AreaChanges& changes) {
    std::string text = count_of_areas(changes.emptied) + ": ";
    std::size_t listed = 0;
    for (const AreaNumbers& run : changes.first_emptied) {
        text += (listed == 0 ? "" : ", ") + std::to_string(run.first);
        if (run.last != run.first)
            text += " to " + std::to_string(run.last);
        listed += run.last - run.first + 1;
    }
    if (changes.emptied > listed)
        text += " and " + std::to_string(changes.emptied - listed) + " more";
    return text;
}

static std::string renumbered_line(const AreaChanges& changes, const Phrases& phrases) {
    const std::string count =
        changes.renumbered == 0 ? std::string("no area") : count_of_areas(changes.renumbered);
    return count + " " + std::string(phrases.changed_number);
}

static void report_nothing_changed(const AreaKind& kind, Preview preview) {
    const std::string work_file(kind.work_file_name);
    warn(preview == Preview::On ? "nothing would change, so nothing would be written; the undo "
                                  "in " +
                                      work_file + " would be kept"
                                : "nothing changed, so nothing was written; the undo in " +
                                      work_file + " is kept as it was");
}

void report_changes(const AreaKind& kind, const AreaChanges& changes, Preview preview) {
    if (changes.sameness == Sameness::Same) {
        report_nothing_changed(kind, preview);
        return;
    }
    const Phrases& phrases = preview == Preview::On ? preview_phrases : done_phrases;
    warn(renumbered_line(changes, phrases));
    if (changes.overwritten > 0)
        warn(std::string(phrases.overwrote) + " " + overwritten_list(changes));
    if (changes.emptied > 0)
        warn(std::string(phrases.emptied) + " " + emptied_list(changes));
    if (changes.new_count > changes.old_count)
        warn(std::string(kind.area_file_name) + " " + std::string(phrases.grows) + " from " +
             std::to_string(changes.old_count) + " to " + std::to_string(changes.new_count) +
             " areas");
    warn(preview == Preview::On
             ? std::string("this was a preview: nothing was changed")
             : "to take it back: zelmor " + std::string(kind.command_name) + " UNDO");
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
