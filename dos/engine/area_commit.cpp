// The commit of a new area file as a sequence of renames, since DOS's rename replaces no file.
#include "dos/engine/area_commit.h"

#include "dos/engine/area_folder.h"
#include "dos/engine/stopped_commit.h"
#include "platform/dos/break_handlers.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_report.h"
#include "rules/area_history.h"
#include "rules/report_texts.h"

void state_path(const AreaKind& kind, size_t number, char* path) {
    const ShortName name = state_name(kind, number);
    system_file_path(name.text(), path, path_room);
}

// A state whose presence DOS cannot tell stops the move: taken for missing, it would be
// planned around.
static DosError find_chain_standing(const AreaKind& kind, ChainStanding& standing) {
    for (size_t number = 1; number <= kept_state_count; ++number) {
        char path[path_room];
        state_path(kind, number, path);
        uint16_t attributes = 0;
        const DosError error = dos_get_attributes(path, attributes);
        if (error != DosError::None && error != DosError::FileNotFound)
            return error;
        standing[number - 1] =
            error == DosError::None ? StateStanding::Kept : StateStanding::Missing;
    }
    return DosError::None;
}

AreaFileStamp stamp_of_area_file(const AreaKind& kind, DosHandle file, uint32_t size) {
    AreaFileStamp stamp{.size = size};
    if (const DosError error = dos_file_stamp(file, stamp.written); error != DosError::None)
        fail_with(kind.read_error_text, error);
    return stamp;
}

DosError finish_chain(const AreaKind& kind, const char* old_path, const char* set_aside_path) {
    ChainStanding standing{};
    if (const DosError error = find_chain_standing(kind, standing); error != DosError::None)
        return error;
    const ChainShift shift = plan_chain_shift(standing, kept_state_count);
    char from[path_room];
    char to[path_room];
    // A state keeps the area file's attributes through DOS's renames, and the operator may
    // have made that one read-only.
    if (shift.replaced != 0) {
        state_path(kind, shift.replaced, to);
        if (const DosError error = dos_delete_whatever_attributes(to); error != DosError::None)
            return error;
    }
    for (size_t number = shift.highest_moved; number >= 1; --number) {
        state_path(kind, number, from);
        state_path(kind, number + 1, to);
        if (const DosError error = dos_rename(from, to); error != DosError::None)
            return error;
    }
    // Removed while the old content still waits under its private name, so that a state set
    // aside is only ever met beside a file of a commit not finished.
    if (set_aside_path[0] != '\0')
        if (const DosError error = dos_delete_whatever_attributes(set_aside_path);
            error != DosError::None)
            return error;
    state_path(kind, 1, to);
    return dos_rename(old_path, to);
}

namespace {
// The names a commit renames, each written before it is read.
struct CommitPaths {
    const char* new_path;
    char old_name[16];
    char old_path[path_room];
    char area_path[path_room];
    // The state UNDO n takes out of the chain, under its number's name and its private one
    // (empty for none).
    char state_path[path_room];
    char set_aside_path[path_room];
};
} // namespace

// The state set aside goes back to its number before the new file, which holds its copy, goes:
// a run stopped between the two leaves a commit not made, which the next run settles.
static void drop_new_file(const CommitPaths& paths) {
    if (paths.set_aside_path[0] == '\0' ||
        dos_rename(paths.set_aside_path, paths.state_path) == DosError::None)
        (void)dos_delete(paths.new_path);
}

[[noreturn]] static void fail_before_commit(const CommitPaths& paths, DosError error) {
    drop_new_file(paths);
    fail_with(work_file_write_error_text, error);
}

// The old content goes back under the area file's name; where even that fails, the next run
// finds the new file whole and the name free, and puts it in place.
[[noreturn]] static void fail_new_file_rename(const AreaKind& kind, const CommitPaths& paths,
                                              DosError error) {
    char text[64];
    zero_ended(kind.replace_error_text, text, sizeof text);
    if (dos_rename(paths.old_path, paths.area_path) == DosError::None) {
        drop_new_file(paths);
        fail(text, error);
    }
    MessageText note;
    add(note, "the new content is whole in ");
    add(note, paths.new_path);
    add(note, "; the next run puts it in place");
    fail(text, error, note.bytes);
}

// The change stands: what is left undone is the next run's, and this run does not fail for it.
static void warn_unfinished_chain(const AreaKind& kind, const CommitPaths& paths, DosError error) {
    const ShortName state_one = state_name(kind, 1);
    const TextView texts[] = {kind.area_file_name, dos_error_text(error), paths.old_name,
                              state_one.text()};
    MessageText message;
    add_written(message, [&](TextWriter& writer) {
        write_filled(writer,
                     "warning: the kept states of @ were not all moved up (@); the old content "
                     "is kept in @, which the next run makes @",
                     texts, nullptr);
    });
    warn(message.bytes);
}

// For UNDO n the state put back leaves the chain before the area file's name is freed: it goes
// under MESSAGES.U0n, a name of the tool's own that carries its number, so that the next run
// knows which number the stopped run vacated, puts it back where the change was not made, and
// removes it where the change stands. A change vacates the oldest, which stays until then.
static void set_state_aside(const AreaKind& kind, CommitPaths& paths, size_t vacated) {
    if (vacated >= kept_state_count)
        return;
    ChainStanding standing{};
    DosError error = find_chain_standing(kind, standing);
    const size_t number = plan_chain_shift(standing, vacated).replaced;
    if (error == DosError::None) {
        if (number == 0)
            return;
        state_path(kind, number, paths.state_path);
        set_aside_state_path(paths.new_path, number, paths.set_aside_path);
        error = dos_rename(paths.state_path, paths.set_aside_path);
        if (error == DosError::None)
            return;
        paths.set_aside_path[0] = '\0';
    }
    fail_before_commit(paths, error);
}

void commit_written_file(const AreaKind& kind, const char* new_path, size_t vacated) {
    // A Ctrl-C halfway through the renames would leave the folder for the next run to settle.
    hold_breaks();
    CommitPaths paths;
    paths.new_path = new_path;
    paths.set_aside_path[0] = '\0';
    set_state_aside(kind, paths, vacated);
    old_area_file_name(kind, paths.old_name, sizeof paths.old_name);
    system_file_path(paths.old_name, paths.old_path, sizeof paths.old_path);
    system_file_path(kind.area_file_name, paths.area_path, sizeof paths.area_path);
    if (const DosError error = dos_rename(paths.area_path, paths.old_path); error != DosError::None)
        fail_before_commit(paths, error);
    if (const DosError error = dos_rename(new_path, paths.area_path); error != DosError::None)
        fail_new_file_rename(kind, paths, error);
    if (const DosError error = finish_chain(kind, paths.old_path, paths.set_aside_path);
        error != DosError::None)
        warn_unfinished_chain(kind, paths, error);
    end_break_hold();
}

static DosError stamp_by_name(const char* area_path, AreaFileStamp& stamp) {
    DosHandle file = 0;
    if (const DosError error = dos_open(area_path, OpenAccess::Read, OpenSharing::DenyNone, file);
        error != DosError::None)
        return error;
    DosError error = dos_seek(file, 0, SeekOrigin::End, stamp.size);
    if (error == DosError::None)
        error = dos_file_stamp(file, stamp.written);
    const DosError closed = dos_close(file);
    return error != DosError::None ? error : closed;
}

// Replacing a file another program wrote meanwhile would lose that write. DOS's clock for a
// file ticks in two seconds, so a write that keeps the size within them goes unseen.
static void refuse_if_changed(const AreaKind& kind, const char* new_path,
                              const AreaFileStamp& as_read) {
    char area_path[path_room];
    system_file_path(kind.area_file_name, area_path, sizeof area_path);
    AreaFileStamp now;
    const DosError error = stamp_by_name(area_path, now);
    if (error != DosError::None && error != DosError::FileNotFound) {
        (void)dos_delete(new_path);
        fail_with(kind.read_error_text, error);
    }
    if (error == DosError::None && now.size == as_read.size && now.written == as_read.written)
        return;
    (void)dos_delete(new_path);
    flush_console(console_output);
    MessageText message;
    add(message, kind.area_file_name);
    add(message, " ");
    add(message, changed_while_working_problem);
    add(message, nothing_changed_words);
    warn(message.bytes);
    MessageText next_step;
    add(next_step, changed_while_working_next_step);
    refuse(next_step.bytes);
}

void commit_written_file(const AreaKind& kind, const char* new_path, const AreaFileStamp& as_read) {
    refuse_if_changed(kind, new_path, as_read);
    commit_written_file(kind, new_path);
}
