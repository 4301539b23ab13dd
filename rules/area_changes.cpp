// Comparing the layout of a new area file with the old areas, and the summary that tells the
// operator what changed. Runs of areas that keep their numbers are passed over whole, so that
// the comparison costs little beside the writing, which is what makes a large file slow.
#include "rules/area_changes.h"

#if ZELMOR_HOSTED
#include "rules/change_texts.h"
#include "rules/shown_text.h"

#include <string>
#include <vector>
#endif

namespace {
// The walk along the new file: where it stands, and which old areas it has placed.
struct ChangeWalk {
    const AreaRecords* areas = nullptr;
    // Which old areas are named, as the operation learned it or read in one pass along the
    // file: the walk meets the old areas in the new file's order, which for a sort is scattered
    // over the whole file, where a look at each record would be slow.
    ChangeMarks marks;
    size_t position = 0;
    // The last number found emptied, 0 before the first.
    size_t last_emptied = 0;
    ChangeCounts* counts = nullptr;
};

} // namespace

static bool is_named(const AreaRecords& areas, size_t index) {
    return !is_empty_area(record_at(areas, index));
}

// Whether the new record at `position`, made from old area `source`, is the old record there.
static bool same_record(const AreaRecords& areas, size_t position, size_t source, Naming naming) {
    if (position >= areas.count)
        return false;
    const unsigned char* old = record_at(areas, position).data();
    const unsigned char* made = record_at(areas, source).data();
    if (naming == Naming::Kept)
        return source == position || compare_bytes(made, old, areas.record_size) == 0;
    return old[name_length_offset] == 0 && compare_bytes(made, old, name_length_offset) == 0 &&
           compare_bytes(made + name_offset, old + name_offset, areas.record_size - name_offset) ==
               0;
}

// Runs of emptied numbers are kept as far as the summary names them.
static void note_emptied(ChangeWalk& walk, size_t number) {
    ChangeCounts& counts = *walk.counts;
    AreaNumbers* runs = counts.first_emptied.data();
    const size_t run_count = counts.first_emptied_count;
    const bool continues_run = walk.last_emptied != 0 && walk.last_emptied + 1 == number;
    ++counts.emptied;
    walk.last_emptied = number;
    if (continues_run && run_count > 0 && runs[run_count - 1].last + 1 == number)
        runs[run_count - 1].last = number;
    else if (!continues_run && run_count < named_in_summary)
        runs[counts.first_emptied_count++] = {number, number};
}

static void walk_record(ChangeWalk& walk, size_t source, Naming naming) {
    const AreaRecords& areas = *walk.areas;
    ChangeCounts& counts = *walk.counts;
    const size_t position = walk.position++;
    const bool named_now = naming == Naming::Kept && walk.marks.named[source] != 0;
    if (named_now) {
        walk.marks.placed[source] = 1;
        if (source != position)
            ++counts.renumbered;
    }
    if (!named_now && position < areas.count)
        walk.marks.now_empty[position] = 1;
    if (counts.sameness == Sameness::Same && !same_record(areas, position, source, naming))
        counts.sameness = Sameness::Differs;
}

static void walk_piece(ChangeWalk& walk, const LayoutPiece& piece) {
    // Areas that keep their numbers and names change nothing.
    if (piece.naming == Naming::Kept && piece.first == walk.position) {
        fill_bytes(walk.marks.placed + piece.first, 1, piece.count);
        walk.position += piece.count;
        return;
    }
    for (size_t record = 0; record < piece.count; ++record)
        walk_record(walk, size_t{piece.first} + record, piece.naming);
}

// An old named area that the new file does not hold is overwritten; one that moved away and
// left an empty area at its number has emptied that number.
static void find_lost_and_left(ChangeWalk& walk) {
    const AreaRecords& areas = *walk.areas;
    const ChangeMarks& marks = walk.marks;
    ChangeCounts& counts = *walk.counts;
    for (size_t index = 0; index < areas.count; ++index) {
        if (marks.named[index] == 0)
            continue;
        if (marks.placed[index] != 0 && marks.now_empty[index] != 0)
            note_emptied(walk, index + 1);
        if (marks.placed[index] != 0)
            continue;
        ++counts.overwritten;
        if (counts.first_overwritten_count < named_in_summary)
            counts.first_overwritten[counts.first_overwritten_count++] = index + 1;
    }
}

void mark_named_areas(const AreaRecords& areas, unsigned char* named) {
    for (size_t index = 0; index < areas.count; ++index)
        named[index] = is_named(areas, index) ? 1 : 0;
}

void count_changes(const AreaRecords& areas, LayoutPieces pieces, const ChangeMarks& marks,
                   ChangeCounts& counts) {
    counts = ChangeCounts{};
    ChangeWalk walk = {.areas = &areas, .marks = marks, .counts = &counts};
    for (const LayoutPiece& piece : pieces)
        walk_piece(walk, piece);
    counts.old_count = areas.count;
    counts.new_count = walk.position;
    if (counts.new_count != counts.old_count)
        counts.sameness = Sameness::Differs;
    find_lost_and_left(walk);
}

size_t count_differing_areas(const AreaRecords& first, const AreaRecords& second) {
    const size_t common = smaller(first.count, second.count);
    size_t differing = larger(first.count, second.count) - common;
    for (size_t index = 0; index < common; ++index) {
        if (compare_bytes(record_at(first, index).data(), record_at(second, index).data(),
                          first.record_size) != 0)
            ++differing;
    }
    return differing;
}

#if ZELMOR_HOSTED

std::string count_of_areas(std::size_t count) {
    return written_text(0, [&](TextWriter& writer) { write_count_of_areas(writer, count); });
}

// The counts in the summary's terms, the overwritten areas with the names they bore.
static void tell_changes(const AreaKind& kind, const AreaFileContent& areas,
                         const ChangeCounts& counts, AreaChanges& changes) {
    changes = AreaChanges{};
    changes.old_count = counts.old_count;
    changes.new_count = counts.new_count;
    changes.sameness = counts.sameness;
    changes.renumbered = counts.renumbered;
    changes.overwritten = counts.overwritten;
    for (std::size_t index = 0; index < counts.first_overwritten_count; ++index) {
        const std::size_t number = counts.first_overwritten[index];
        changes.first_overwritten.push_back(
            {number, shown_text(area_name(kind, record_at(areas, number - 1)))});
    }
    changes.emptied = counts.emptied;
    changes.first_emptied.assign(counts.first_emptied.begin(),
                                 counts.first_emptied.begin() + counts.first_emptied_count);
}

void describe_changes(const AreaKind& kind, const AreaFileContent& areas,
                      const NamedAreas& known_named, const AreaLayout& layout,
                      AreaChanges& changes) {
    const AreaRecords records = records_of(areas);
    std::vector<unsigned char> placed(areas.count);
    std::vector<unsigned char> now_empty(areas.count);
    std::vector<unsigned char> read_named;
    const unsigned char* named = known_named.data();
    if (known_named.size() != areas.count) {
        read_named.resize(areas.count);
        mark_named_areas(records, read_named.data());
        named = read_named.data();
    }
    ChangeCounts counts;
    count_changes(records, pieces_of(layout), {named, placed.data(), now_empty.data()}, counts);
    tell_changes(kind, areas, counts, changes);
}

std::size_t count_differing_areas(const AreaFileContent& first, const AreaFileContent& second) {
    return count_differing_areas(records_of(first), records_of(second));
}

#endif
