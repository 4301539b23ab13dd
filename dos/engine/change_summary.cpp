// The summary of a change on standard error, as the host build words it: what changed number,
// what was overwritten or emptied, the growth, and how to take it back.
#include "dos/engine/change_summary.h"

#include "dos/engine/area_commit.h"
#include "dos/engine/area_folder.h"
#include "dos/engine/history_index.h"
#include "platform/dos/dos_report.h"
#include "rules/shown_text.h"

namespace {
// The verbs of the summary, as the command did it or as a preview says it would.
struct Phrases {
    TextView changed_number;
    TextView overwrote;
    TextView emptied;
    TextView grows;
};

constexpr Phrases done_phrases = {"changed number", "overwrote", "emptied", "grows"};
constexpr Phrases preview_phrases = {"would change number", "would overwrite", "would empty",
                                     "would grow"};
constexpr TextView preview_end = "this was a preview: nothing was changed";
} // namespace

static void add_count_of_areas(MessageText& message, size_t count) {
    add_number(message, static_cast<uint32_t>(count));
    add(message, count == 1 ? " area" : " areas");
}

static void add_more(MessageText& message, size_t count, size_t listed) {
    if (count <= listed)
        return;
    add(message, " and ");
    add_number(message, static_cast<uint32_t>(count - listed));
    add(message, " more");
}

static size_t text_length(const char* text) {
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// The command state 1 takes back, where the index names it: state 1 is the newest state, so
// the first line of its size and date names it, and its bytes need not be read for their sum.
static bool undo_is_kept(const AreaKind& kind, char* command, size_t room) {
    char path[path_room];
    state_path(kind, 1, path);
    DosHandle file = 0;
    if (dos_open(path, OpenAccess::Read, OpenSharing::DenyWrite, file) != DosError::None)
        return false;
    uint32_t size = 0;
    uint32_t stamp = 0;
    const bool told = dos_file_size(file, size) == DosError::None &&
                      dos_file_stamp(file, stamp) == DosError::None;
    (void)dos_close(file);
    command[0] = '\0';
    if (!told)
        return true;
    StateLine state;
    state.size = size;
    state.modified = stamp;
    IndexText index;
    read_history_index(kind, index);
    StateLine found;
    (void)find_state_line(index, state, ContentMatch::Ignored, found, command, room);
    return true;
}

static void report_nothing_changed(const AreaKind& kind, Preview preview, TextView reason) {
    const bool on = preview == Preview::On;
    MessageText line;
    add(line, on ? "nothing would change: " : "nothing changed: ");
    add(line, reason);
    if (!on)
        add(line, ", so nothing was written");
    char command[64];
    if (undo_is_kept(kind, command, sizeof command)) {
        add(line, "; the undo in ");
        add(line, kind.work_file_name);
        if (command[0] != '\0') {
            char shown[64];
            add(line, ", of ");
            add(line, TextView(shown, write_shown_text(command, text_length(command), shown)));
            add(line, ",");
        }
        add(line, on ? " would be kept" : " is kept as it was");
    }
    if (on) {
        add(line, "; ");
        add(line, preview_end);
    }
    warn(line.bytes);
}

static void report_overwritten(const FarAreas& areas, const ChangeCounts& counts,
                               const Phrases& phrases) {
    MessageText line;
    add(line, phrases.overwrote);
    add(line, " ");
    add_count_of_areas(line, counts.overwritten);
    add(line, ": ");
    for (size_t index = 0; index < counts.first_overwritten_count; ++index) {
        const size_t number = counts.first_overwritten[index];
        char name[largest_record_size];
        const size_t length = copy_name(areas, static_cast<uint32_t>(number - 1), name);
        add(line, index == 0 ? "" : ", ");
        add_number(line, static_cast<uint32_t>(number));
        add(line, " \"");
        add(line, TextView(name, write_shown_text(name, length, name)));
        add(line, "\"");
    }
    add_more(line, counts.overwritten, counts.first_overwritten_count);
    warn(line.bytes);
}

static void report_emptied(const ChangeCounts& counts, const Phrases& phrases) {
    MessageText line;
    add(line, phrases.emptied);
    add(line, " ");
    add_count_of_areas(line, counts.emptied);
    add(line, ": ");
    size_t listed = 0;
    for (size_t index = 0; index < counts.first_emptied_count; ++index) {
        const AreaNumbers run = counts.first_emptied[index];
        add(line, listed == 0 ? "" : ", ");
        add_number(line, static_cast<uint32_t>(run.first));
        if (run.last != run.first) {
            add(line, " to ");
            add_number(line, static_cast<uint32_t>(run.last));
        }
        listed += run.last - run.first + 1;
    }
    add_more(line, counts.emptied, listed);
    warn(line.bytes);
}

static void report_renumbered(const ChangeCounts& counts, const Phrases& phrases) {
    MessageText line;
    if (counts.renumbered == 0)
        add(line, "no area");
    else
        add_count_of_areas(line, counts.renumbered);
    add(line, " ");
    add(line, phrases.changed_number);
    warn(line.bytes);
}

static void report_growth(const AreaKind& kind, const ChangeCounts& counts,
                          const Phrases& phrases) {
    MessageText line;
    add(line, kind.area_file_name);
    add(line, " ");
    add(line, phrases.grows);
    add(line, " from ");
    add_number(line, static_cast<uint32_t>(counts.old_count));
    add(line, " to ");
    add_number(line, static_cast<uint32_t>(counts.new_count));
    add(line, " areas");
    warn(line.bytes);
}

void report_far_changes(const FarAreas& areas, const ChangeCounts& counts, Preview preview,
                        TextView unchanged_reason) {
    const AreaKind& kind = *areas.kind;
    if (counts.sameness == Sameness::Same)
        return report_nothing_changed(kind, preview, unchanged_reason);
    const Phrases& phrases = preview == Preview::On ? preview_phrases : done_phrases;
    report_renumbered(counts, phrases);
    if (counts.overwritten > 0)
        report_overwritten(areas, counts, phrases);
    if (counts.emptied > 0)
        report_emptied(counts, phrases);
    if (counts.new_count > counts.old_count)
        report_growth(kind, counts, phrases);
    if (preview == Preview::On)
        return warn(preview_end);
    MessageText line;
    add(line, "to take it back: zelmor ");
    add(line, kind.command_name);
    add(line, " UNDO");
    warn(line.bytes);
}
