// The summary of a change on standard error, in the rules' words (rules/change_texts.h), the
// names of the overwritten areas read from the old areas in far memory.
#include "dos/engine/change_summary.h"

#include "dos/engine/area_commit.h"
#include "dos/engine/area_folder.h"
#include "dos/engine/history_index.h"
#include "platform/dos/dos_report.h"
#include "rules/change_texts.h"
#include "rules/report_texts.h"
#include "rules/shown_text.h"

static size_t text_length(const char* text) {
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// The command state 1 takes back, where the index names it: state 1 is the newest state, so
// the first line of its size and date names it, and its bytes need not be read for their sum.
// The index is read into the pieces' block, which nothing needs once the change is told, so
// that a change DOS gave the memory for never lacks it for the index.
static bool undo_is_kept(const FarAreas& areas, char* command, size_t room) {
    const AreaKind& kind = *areas.kind;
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
    read_history_index(kind, index, areas.piece);
    StateLine found;
    (void)find_state_line(index, state, ContentMatch::Ignored, found, command, room);
    return true;
}

static void report_nothing_changed(const FarAreas& areas, Preview preview, TextView reason) {
    const AreaKind& kind = *areas.kind;
    char command[64];
    const UndoKept kept =
        undo_is_kept(areas, command, sizeof command) ? UndoKept::Yes : UndoKept::No;
    char shown[64];
    const TextView undo_of(
        shown, kept == UndoKept::Yes ? write_shown_text(command, text_length(command), shown) : 0);
    MessageText line;
    add_written(line, [&](TextWriter& writer) {
        write_nothing_changed(writer, kind, preview, reason, kept, undo_of);
    });
    warn(line.bytes);
}

static void report_overwritten(const FarAreas& areas, const ChangeCounts& counts, Preview preview) {
    MessageText line;
    add_written(line, [&](TextWriter& writer) {
        write_overwritten_start(writer, counts.overwritten, preview);
    });
    for (size_t index = 0; index < counts.first_overwritten_count; ++index) {
        const size_t number = counts.first_overwritten[index];
        char name[largest_record_size];
        const size_t length = copy_name(areas, static_cast<uint32_t>(number - 1), name);
        const TextView shown(name, write_shown_text(name, length, name));
        add_written(line,
                    [&](TextWriter& writer) { write_named_area(writer, index, number, shown); });
    }
    add_written(line, [&](TextWriter& writer) {
        write_more(writer, counts.overwritten, counts.first_overwritten_count);
    });
    warn(line.bytes);
}

// One line a writer makes whole.
template <typename Write> static void warn_written(Write write) {
    MessageText line;
    add_written(line, write);
    warn(line.bytes);
}

void report_far_changes(const FarAreas& areas, const ChangeCounts& counts, Preview preview,
                        TextView unchanged_reason) {
    const AreaKind& kind = *areas.kind;
    if (counts.sameness == Sameness::Same)
        return report_nothing_changed(areas, preview, unchanged_reason);
    warn_written([&](TextWriter& writer) { write_renumbered(writer, counts.renumbered, preview); });
    if (counts.overwritten > 0)
        report_overwritten(areas, counts, preview);
    const ItemView<const AreaNumbers> runs(counts.first_emptied.data(), counts.first_emptied_count);
    if (counts.emptied > 0)
        warn_written(
            [&](TextWriter& writer) { write_emptied(writer, counts.emptied, runs, preview); });
    if (counts.new_count > counts.old_count)
        warn_written([&](TextWriter& writer) {
            write_growth(writer, kind, counts.old_count, counts.new_count, preview);
        });
    if (preview == Preview::On)
        return warn(preview_end_text);
    warn_written([&](TextWriter& writer) { write_take_back(writer, kind); });
}
