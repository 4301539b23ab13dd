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
