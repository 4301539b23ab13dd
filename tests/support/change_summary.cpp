// The summary lines, from the records of two area files.
#include "tests/support/change_summary.h"

#include "tests/support/area_models.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// What count_changes finds. `renumbered` counts areas of the new file; the two lists hold
// ascending indexes from 0 into the old file, so the lines that print them add 1, and emptied_line
// finds runs by comparing neighbours.
struct Counted {
    std::size_t renumbered = 0;
    std::vector<std::size_t> overwritten;
    std::vector<std::size_t> emptied;
};

// Compares whole records byte for byte, so of two identical named records one surviving copy is
// enough for both to count as held. An empty record is never held, whatever its other bytes.
bool holds_named(const Records& records, const std::string& record) {
    return !is_empty_record(record) &&
           std::find(records.begin(), records.end(), record) != records.end();
}

Counted count_changes(const Records& old, const Records& made) {
    Counted counted;
    // Counted from the new file's side: a named record that differs from what the same area held
    // before, or that stands past the old end. The size test comes first, since old[position] does
    // not exist there.
    for (std::size_t position = 0; position < made.size(); ++position) {
        if (!is_empty_record(made[position]) &&
            (position >= old.size() || old[position] != made[position]))
            ++counted.renumbered;
    }
    // Counted from the old file's side. Moving area 1 of A, B, C onto area 3 leaves empty, B, A: C
    // is nowhere in the new file, so index 2 is overwritten; A is still held but its area is
    // empty, so index 0 is emptied; renumbered is 1.
    for (std::size_t area = 0; area < old.size(); ++area) {
        if (is_empty_record(old[area]))
            continue;
        // The search comes first, so a record lost altogether counts as overwritten even where its
        // area is now empty. made[area] needs a new file with at least as many records as the old
        // one.
        if (!holds_named(made, old[area]))
            counted.overwritten.push_back(area);
        else if (is_empty_record(made[area]))
            counted.emptied.push_back(area);
    }
    return counted;
}

std::string areas(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " area" : " areas");
}

std::string overwritten_line(const AreaKind& kind, const Records& old, const Counted& counted) {
    std::string text = areas(counted.overwritten.size()) + ": ";
    // The names come from the old file, as these records are gone from the new one. Seven
    // overwritten areas give five names and "and 2 more".
    for (std::size_t index = 0; index < counted.overwritten.size() && index < 5; ++index) {
        const std::size_t area = counted.overwritten[index];
        text += (index == 0 ? "" : ", ") + std::to_string(area + 1) + " \"" +
                name_of(kind, old[area]) + "\"";
    }
    if (counted.overwritten.size() > 5)
        text += " and " + std::to_string(counted.overwritten.size() - 5) + " more";
    return text;
}

// Runs of numbers, the first five shown.
std::string emptied_line(const Counted& counted) {
    const std::vector<std::size_t>& emptied = counted.emptied;
    std::string text = areas(emptied.size()) + ": ";
    std::size_t shown = 0;
    std::size_t runs = 0;
    // Each pass takes one run of consecutive indexes, `end` being one past its last: 0, 1, 2 and 5
    // give "4 areas: 1 to 3, 6". The limit of five is on runs, while `shown` counts areas.
    for (std::size_t start = 0; start < emptied.size() && runs < 5; ++runs) {
        std::size_t end = start + 1;
        while (end < emptied.size() && emptied[end] == emptied[end - 1] + 1)
            ++end;
        text += (runs == 0 ? "" : ", ") + std::to_string(emptied[start] + 1);
        if (end - start > 1)
            text += " to " + std::to_string(emptied[end - 1] + 1);
        shown += end - start;
        start = end;
    }
    if (emptied.size() > shown)
        text += " and " + std::to_string(emptied.size() - shown) + " more";
    return text;
}

std::string undo_hint(const AreaKind& kind) {
    return "Zelmor: to take it back: zelmor " + std::string(kind.command_name) + " UNDO\n";
}

const std::string preview_end = "Zelmor: this was a preview: nothing was changed\n";

// The one line of a SORT or MOVE whose new file would be the old one byte for byte.
std::string unchanged_line(const AreaKind& kind, Preview preview, UndoBefore undo,
                           Rebuild rebuild) {
    const bool on = preview == Preview::On;
    const std::string why = rebuild == Rebuild::Sort
                                ? "the areas to sort are in order already"
                                : "each area would get the record it holds already";
    std::string line = on ? "Zelmor: nothing would change: " + why
                          : "Zelmor: nothing changed: " + why + ", so nothing was written";
    if (undo == UndoBefore::Kept)
        line += "; the undo in " + std::string(kind.work_file_name) +
                (on ? " would be kept" : " is kept as it was");
    return line + (on ? "; this was a preview: nothing was changed\n" : "\n");
}

} // namespace

std::string expected_summary(const AreaKind& kind, const std::string& old_file,
                             const std::string& new_file, Preview preview, UndoBefore undo,
                             Rebuild rebuild) {
    // Whole files are compared, not records, so a difference in a cut-off last record alone still
    // goes on to the full summary, which then says that no area changed number.
    if (old_file == new_file)
        return unchanged_line(kind, preview, undo, rebuild);
    const bool on = preview == Preview::On;
    const Records old = records_of(kind, old_file);
    const Records made = records_of(kind, new_file);
    const Counted counted = count_changes(old, made);
    std::string text =
        "Zelmor: " +
        (counted.renumbered == 0 ? std::string("no area") : areas(counted.renumbered)) +
        (on ? " would change number\n" : " changed number\n");
    if (!counted.overwritten.empty())
        text += "Zelmor: " + std::string(on ? "would overwrite " : "overwrote ") +
                overwritten_line(kind, old, counted) + "\n";
    if (!counted.emptied.empty())
        text += "Zelmor: " + std::string(on ? "would empty " : "emptied ") + emptied_line(counted) +
                "\n";
    if (made.size() > old.size())
        text += "Zelmor: " + std::string(kind.area_file_name) + (on ? " would grow" : " grows") +
                " from " + std::to_string(old.size()) + " to " + std::to_string(made.size()) +
                " areas\n";
    return text + (on ? preview_end : undo_hint(kind));
}

// Unlike expected_summary, identical files get no line of their own: the exchange is still told,
// with "no area differs".
std::string expected_undo_summary(const AreaKind& kind, const std::string& area_file,
                                  const std::string& work_file, Preview preview) {
    const bool on = preview == Preview::On;
    const Records area = records_of(kind, area_file);
    const Records work = records_of(kind, work_file);
    std::size_t differing = 0;
    // Runs to the longer file's end, and an area that only one file has counts as differing: three
    // records against five that begin with the same three give 2.
    for (std::size_t index = 0; index < std::max(area.size(), work.size()); ++index) {
        if (index >= area.size() || index >= work.size() || area[index] != work[index])
            ++differing;
    }
    const std::string files =
        std::string(kind.area_file_name) + " and " + std::string(kind.work_file_name);
    std::string text = "Zelmor: " + (on ? "would exchange " + files : files + " are exchanged") +
                       ": " + (differing == 0 ? "no area differs" : areas(differing) + " differ") +
                       "\n";
    if (area.size() != work.size())
        text += "Zelmor: " + std::string(kind.area_file_name) + (on ? " would go" : " goes") +
                " from " + std::to_string(area.size()) + " to " + std::to_string(work.size()) +
                " areas\n";
    return text + (on ? preview_end : undo_hint(kind));
}
