// The area sort. The area file is read once and every check that can refuse the sort is made
// before any file is written. The names of the range's named areas are the name list, one line
// each in area order, read where they lie in the records with each blank taken as the
// underscore that stands for it; the line sorter puts them in its order, and since it keeps
// lines that compare equal in their input order, each sorted line stands for its own area. The
// new order goes to the replacement, which keeps the old file as the work file.
#include "commands/sort_areas.h"

#include "commands/change_report.h"
#include "engine/name_keys.h"
#include "platform/report.h"
#include "platform/system.h"
#include "platform/thread_runner.h"
#include "replacement/area_replacement.h"
#include "rules/area_history.h"
#include "rules/memory_block.h"
#include "rules/range_texts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Positions of areas counted from 0; the range is [first, end).
struct AreaSpan {
    std::size_t first;
    std::size_t end;
};

} // namespace

namespace {
// The name list as the sorter reads it: a line for every area of the range, read where the
// name lies in its record. An empty area's line is empty; empty lines sort before every name,
// since names hold no control characters, so the range's empty areas come first in the order
// and are left out of the sorted names.
struct RangeNames {
    const AreaKind* kind;
    const AreaFileContent* records;
    std::size_t first;
};
} // namespace

static TextLine name_line(const void* context, std::size_t number) {
    const RangeNames& names = *static_cast<const RangeNames*>(context);
    const std::size_t index = names.first + number;
    const AreaRecord record = record_at(*names.records, index);
    return {index * names.records->record_size + name_offset,
            area_name(*names.kind, record).size()};
}

// The range's names as the sorter reads them, where they lie in the records.
static LineSource range_names(const AreaFileContent& records, const RangeNames& names,
                              AreaSpan range) {
    return {{reinterpret_cast<const char*>(records.bytes.data), records.bytes.size},
            range.end - range.first,
            name_line,
            &names};
}

// The sorter has reported exhausted memory without a line end; the area file stays as it is.
[[noreturn]] static void stop_for_memory() {
    end_memory_report();
}

// The keys of the range's names, made before anything is shown. The name list is a text file,
// so a name holding a control character cannot pass through it: the pass that makes the keys
// finds the first such area.
static void key_names(const AreaKind& kind, const AreaFileContent& records, AreaSpan range,
                      LineKeys& keys) {
    const RangeNames names = {&kind, &records, range.first};
    if (make_line_keys(range_names(records, names, range), Blanks::AsUnderscores, keys) !=
        SortStatus::Sorted)
        stop_for_memory();
    if (keys.first_with_control < range.end - range.first) {
        const std::size_t area = range.first + keys.first_with_control + 1;
        refuse(written_text(0,
                            [&](TextWriter& writer) {
                                write_control_character_refusal(writer, kind, area);
                            }),
               written_text(0, [&](TextWriter& writer) {
                   write_control_character_next_step(writer, area);
               }));
    }
}

// Puts the range's names in sorted order: the keys' entries, the range's empty areas first.
// Returns how many empty areas come first, which the new file leaves out of the sorted names.
static std::size_t order_names(const AreaKind& kind, const AreaFileContent& records, AreaSpan range,
                               LineKeys& keys) {
    const RangeNames names = {&kind, &records, range.first};
    if (sort_keyed_lines(range_names(records, names, range), Blanks::AsUnderscores, keys) !=
        SortStatus::Sorted)
        stop_for_memory();
    std::size_t empty = 0;
    while (empty < keys.entries.count &&
           is_empty_area(record_at(records, range.first + keys.entries.items[empty].number)))
        ++empty;
    return empty;
}

// Which areas are named: the range's empty areas are the entries that come first in the sort,
// and the names of the rest of the file are read.
static void note_named_areas(const AreaFileContent& records, AreaSpan range, const LineKeys& sorted,
                             std::size_t empty_count, NamedAreas& named) {
    named.assign(records.count, 1);
    for (std::size_t index = 0; index < empty_count; ++index)
        named[range.first + sorted.entries.items[index].number] = 0;
    for (const AreaSpan outside : {AreaSpan{0, range.first}, AreaSpan{range.end, records.count}}) {
        for (std::size_t index = outside.first; index < outside.end; ++index)
            named[index] = is_empty_area(record_at(records, index)) ? 0 : 1;
    }
}

static std::size_t first_empty_area(const AreaFileContent& records) {
    std::size_t index = 0;
    while (!is_empty_area(record_at(records, index)))
        ++index;
    return index;
}

namespace {
// The sorted names' pieces of the layout, an area each, laid out in parts side by side where the
// sort ran in parts: each piece's place follows from its entry's, so the parts need no order
// among them, and a piece that could join the one before it stands as a piece of its own, which
// the writer joins as it writes.
struct SortedPieces {
    const LineEntry* named;
    std::size_t count;
    std::size_t range_first;
    LayoutPiece* pieces;
    std::size_t parts;
};
} // namespace

static void lay_out_sorted_names(void* context, std::size_t part) {
    const SortedPieces& sorted = *static_cast<const SortedPieces*>(context);
    const std::size_t start = sorted.count * part / sorted.parts;
    const std::size_t end = sorted.count * (part + 1) / sorted.parts;
    for (std::size_t index = start; index < end; ++index) {
        const std::size_t area = sorted.range_first + sorted.named[index].number;
        sorted.pieces[index] = {static_cast<std::uint32_t>(area), 1, Naming::Kept};
    }
}

// The new area file: the areas before the range, the range's named areas in sorted order, as
// many copies of the file's first empty area as the range had empty areas, then the rest.
static void describe_sorted_file(const AreaFileContent& records, AreaSpan range,
                                 const LineKeys& sorted, std::size_t empty_count,
                                 AreaLayout& layout) {
    const std::size_t named = sorted.entries.count - empty_count;
    const std::size_t parts = sort_part_count(named);
    reserve_layout(layout, range.end - range.first + 2);
    add_to_layout(layout, 0, range.first, Naming::Kept);
    SortedPieces pieces = {sorted.entries.items + empty_count, named, range.first,
                           layout.pieces.items + layout.pieces.count, parts};
    run_in_parallel(pieces.parts, lay_out_sorted_names, &pieces);
    layout.pieces.count += named;
    // The range held an empty area, so there is a first one to copy.
    if (empty_count > 0) {
        const std::size_t first_empty = first_empty_area(records);
        for (std::size_t copy = 0; copy < empty_count; ++copy)
            add_to_layout(layout, first_empty, 1, Naming::Kept);
    }
    add_to_layout(layout, range.end, records.count - range.end, Naming::Kept);
}

// Resolves the last-area marker and makes the range checks. The refusals of our own come
// before anything is shown; the two reports of a range beyond the file follow the reading
// progress, with no system error behind them.
static AreaSpan checked_range(const AreaKind& kind, const AreaFileContent& records,
                              std::uint16_t lower, std::uint16_t& upper, LineKeys& keys) {
    const std::size_t count = records.count;
    if (upper == last_area_marker)
        upper = static_cast<std::uint16_t>(count);
    if (upper > count + 1)
        refuse_verbatim(Channel::StandardOutput, upper_too_large_message,
                        past_the_last_next_step(kind, count, "upper", upper, RangeReport::Plain));
    const std::size_t first = lower - std::size_t{1};
    const AreaSpan range = {first, std::max<std::size_t>(upper, first)};
    key_names(kind, records, {std::min(range.first, count), std::min(range.end, count)}, keys);
    const std::string heading =
        written_text(0, [&](TextWriter& writer) { write_sort_heading(writer, lower, upper); });
    std::printf("%s\n", heading.c_str());
    show_progress(kind.reading_progress_text);
    if (range.first > count)
        fail(kind.read_error_text, unexplained_failure,
             {past_the_last_next_step(kind, count, "lower", lower, RangeReport::Plain)});
    if (range.end > count)
        fail(kind.range_error_text, unexplained_failure,
             {past_the_last_next_step(kind, count, "upper", upper, RangeReport::HostRangeError)});
    return range;
}

// The history names the command as the operator would type it again: ALL and the last area
// stay what they were, however many areas the file held.
static std::string history_command(std::uint16_t lower, std::uint16_t upper) {
    return written_text(0, [&](TextWriter& writer) { write_sort_command(writer, lower, upper); });
}

void sort_areas(const AreaKind& kind, std::uint16_t lower, std::uint16_t upper, Preview preview) {
    AreaUpdate update;
    begin_area_update(kind, update);
    update.command = history_command(lower, upper);
    const AreaFileContent& records = update.areas;
    LineKeys keys;
    const AreaSpan range = checked_range(kind, records, lower, upper, keys);
    show_progress(kind.sorting_progress_text);
    const std::size_t empty_count = order_names(kind, records, range, keys);
    // A preview writes nothing, so it leaves out the word that says it writes.
    if (preview == Preview::Off)
        show_progress(kind.writing_progress_text);
    AreaLayout layout;
    describe_sorted_file(records, range, keys, empty_count, layout);
    note_named_areas(records, range, keys, empty_count, update.named);
    AreaChanges changes;
    HistoryReport history;
    finish_area_update(update, layout, preview, changes, history);
    end_progress(preview == Preview::On ? sort_previewed_words : sort_done_words);
    report_changes(kind, changes, history, preview, sort_in_order_reason);
}
