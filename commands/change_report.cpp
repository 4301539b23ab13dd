// The summary's lines, as the command did it or as a preview says it would, in the rules' words
// (rules/change_texts.h), which the DOS build prints too.
#include "commands/change_report.h"

#include "platform/report.h"
#include "rules/change_texts.h"

#include <string>

// Room for the names a line quotes, beside its fixed words.
static std::size_t names_size(const std::vector<NamedArea>& areas) {
    std::size_t size = 0;
    for (const NamedArea& area : areas)
        size += area.name.size() + 24;
    return size;
}

// `5 "Zeta Net", 6 "announcements" and 2 more` of `count` areas, the first given.
static void write_named_areas(TextWriter& writer, std::size_t count,
                              const std::vector<NamedArea>& first) {
    for (std::size_t index = 0; index < first.size(); ++index)
        write_named_area(writer, index, first[index].number, first[index].name);
    write_more(writer, count, first.size());
}

// One line, which in a preview is also the preview's last. The undo is named only where there
// is one, with the command it takes back where the history's index tells.
static void report_nothing_changed(const AreaKind& kind, const HistoryReport& history,
                                   Preview preview, std::string_view reason) {
    const UndoKept kept = history.has_undo ? UndoKept::Yes : UndoKept::No;
    warn(written_text(reason.size() + history.undo_of.size(), [&](TextWriter& writer) {
        write_nothing_changed(writer, kind, preview, reason, kept, history.undo_of);
    }));
}

void report_left_after_commit(const AreaKind& kind, const std::vector<std::string>& left) {
    for (const std::string& name : left)
        warn(written_text(
            name.size(), [&](TextWriter& writer) { write_left_after_commit(writer, kind, name); }));
}

static void report_falling_state(const FallingState& falling, Preview preview) {
    if (falling.only_there == 0)
        return;
    warn(written_text(falling.name.size() + names_size(falling.first), [&](TextWriter& writer) {
        write_falling_state_start(writer, falling.name, falling.only_there, preview);
        write_named_areas(writer, falling.only_there, falling.first);
    }));
}

// What the change does to the areas: the numbers, the overwritten names, the emptied places and
// the growth.
static void report_area_changes(const AreaKind& kind, const AreaChanges& changes, Preview preview) {
    warn(written_text(
        0, [&](TextWriter& writer) { write_renumbered(writer, changes.renumbered, preview); }));
    if (changes.overwritten > 0)
        warn(written_text(names_size(changes.first_overwritten), [&](TextWriter& writer) {
            write_overwritten_start(writer, changes.overwritten, preview);
            write_named_areas(writer, changes.overwritten, changes.first_overwritten);
        }));
    if (changes.emptied > 0)
        warn(written_text(24 * changes.first_emptied.size(), [&](TextWriter& writer) {
            write_emptied(writer, changes.emptied, changes.first_emptied, preview);
        }));
    if (changes.new_count > changes.old_count)
        warn(written_text(0, [&](TextWriter& writer) {
            write_growth(writer, kind, changes.old_count, changes.new_count, preview);
        }));
}

void report_changes(const AreaKind& kind, const AreaChanges& changes, const HistoryReport& history,
                    Preview preview, std::string_view unchanged_reason) {
    if (preview == Preview::On)
        report_left_after_commit(kind, history.left_after_commit);
    if (changes.sameness == Sameness::Same) {
        report_nothing_changed(kind, history, preview, unchanged_reason);
        return;
    }
    report_area_changes(kind, changes, preview);
    report_falling_state(history.falling, preview);
    if (preview == Preview::On)
        warn(preview_end_text);
    else
        warn(written_text(0, [&](TextWriter& writer) { write_take_back(writer, kind); }));
}
