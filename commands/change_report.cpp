// The summary's lines, as the command did it or as a preview says it would.
#include "commands/change_report.h"

#include "platform/report.h"

#include <string>

namespace {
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

std::string named_areas_list(std::size_t count, const std::vector<NamedArea>& first) {
    std::string text = count_of_areas(count) + ": ";
    for (std::size_t index = 0; index < first.size(); ++index) {
        const NamedArea& area = first[index];
        text += (index == 0 ? "" : ", ") + std::to_string(area.number) + " \"" + area.name + "\"";
    }
    if (count > first.size())
        text += " and " + std::to_string(count - first.size()) + " more";
    return text;
}

// "4 areas: 5 \"Zeta Net\", 6 \"announcements\" and 2 more".
static std::string overwritten_list(const AreaChanges& changes) {
    return named_areas_list(changes.overwritten, changes.first_overwritten);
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

// One line, which in a preview is also the preview's last. The undo is named only where there
// is one, with the command it takes back where the history's index tells.
static void report_nothing_changed(const AreaKind& kind, const HistoryReport& history,
                                   Preview preview, std::string_view reason) {
    const bool on = preview == Preview::On;
    std::string line = on ? "nothing would change: " + std::string(reason)
                          : "nothing changed: " + std::string(reason) + ", so nothing was written";
    if (history.has_undo)
        line += "; the undo in " + std::string(kind.work_file_name) +
                (history.undo_of.empty() ? std::string() : ", of " + history.undo_of + ",") +
                (on ? " would be kept" : " is kept as it was");
    if (on)
        line += "; " + std::string(preview_end_text);
    warn(line);
}

void report_left_after_commit(const AreaKind& kind, const std::vector<std::string>& left) {
    for (const std::string& name : left)
        warn(name +
             " holds the old content of a run stopped after its change; the next SORT, "
             "MOVE or UNDO puts it in place as " +
             std::string(kind.work_file_name) + ", each kept state moving up one");
}

static void report_falling_state(const FallingState& falling, Preview preview) {
    if (falling.only_there == 0)
        return;
    warn(falling.name + ", the oldest kept state, " +
         (preview == Preview::On ? "would go" : "goes") + "; it alone holds " +
         named_areas_list(falling.only_there, falling.first));
}

void report_changes(const AreaKind& kind, const AreaChanges& changes, const HistoryReport& history,
                    Preview preview, std::string_view unchanged_reason) {
    if (preview == Preview::On)
        report_left_after_commit(kind, history.left_after_commit);
    if (changes.sameness == Sameness::Same) {
        report_nothing_changed(kind, history, preview, unchanged_reason);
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
    report_falling_state(history.falling, preview);
    warn(preview == Preview::On
             ? std::string(preview_end_text)
             : "to take it back: zelmor " + std::string(kind.command_name) + " UNDO");
}
