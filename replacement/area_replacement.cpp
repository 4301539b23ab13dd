// The replacement protocol: the lock, the new file and the undo made ready, the change check,
// the clean-up of what stopped runs left, the commit, and the undo put in place.
#include "replacement/area_replacement.h"

#include "engine/layout_writer.h"
#include "platform/report.h"
#include "replacement/area_judge.h"
#include "rules/report_texts.h"
#include "rules/shown_text.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
// Runs that find the name leading to a new file after they locked the old one try again; a
// name that keeps changing under them is held by others.
constexpr int lock_attempts = 8;
} // namespace

const SystemFolder& target_folder(const AreaUpdate& update) {
    return folder_of_found(update.target, update.system_folder);
}

// Locks the file the area file's name leads to. A run that replaced the file between our open
// and our lock has left us holding its old one: the name is followed again.
static void hold_area_file(const AreaKind& kind, AreaUpdate& update) {
    for (int attempt = 0; attempt < lock_attempts; ++attempt) {
        find_area_file(kind, update.system_folder, update.target);
        const SystemFolder& folder = target_folder(update);
        SystemFile file;
        open_area_file(kind, folder, update.target.name, file, update.old_identity);
        const Result<LockOutcome> lock = lock_for_update(file);
        // Held by others, whether or not the system let the run wait for it.
        if (lock.outcome == LockOutcome::Busy || lock.outcome == LockOutcome::BusyNotWaitedFor)
            report_problem(locked_problem(kind, update.old_identity));
        if (lock.outcome == LockOutcome::Failed)
            fail(kind.open_error_text, lock.error);
        FileIdentity named;
        if (!identify_name(folder, update.target.name, named).failed &&
            same_file(named, update.old_identity)) {
            update.old_file = std::move(file);
            return;
        }
    }
    refuse_area_file(kind, "keeps changing under Zelmor; another program is replacing it",
                     "run the command again when the host is not writing its configuration");
}

static void start_beside(const SystemFolder& folder, const std::string& final_name,
                         FileInProgress& made) {
    if (const SystemError error =
            try_start_file(folder, final_name, work_file_write_error_text, made))
        refuse(unwritable_folder_text(folder, error), unwritable_folder_next_step(folder));
}

void begin_area_update(const AreaKind& kind, AreaUpdate& update) {
    update.kind = &kind;
    open_system_folder(kind, update.system_folder);
    hold_area_file(kind, update);
    AreaProblems problems;
    judge_area_file(history_place(update), problems);
    if (!problems.empty())
        report_problem(problems.front());
    read_areas(kind, update.old_file, update.old_identity.size, update.areas);
}

[[noreturn]] static void refuse_access_list(const AreaKind& kind, SystemError cause) {
    refuse_area_file(kind,
                     "has an access control list that Zelmor cannot give to a new file (" +
                         describe_error_code(cause.code) + ")",
                     "the new file would be open to others in another way; run as a user "
                     "who may set that list, such as the file's owner or root, or simplify it");
}

// The metadata of the file whose place the new one takes: the old area file, or for UNDO where
// the system cannot exchange, the work file.
struct MetadataSource {
    const SystemFile* file = nullptr;
    const FileIdentity* identity = nullptr;
};

static MetadataSource old_area_file(const AreaUpdate& update) {
    return {&update.old_file, &update.old_identity};
}

// The ownership was judged givable beforehand; a system that still says no (a superuser
// without the right on a network file system) refuses here, before a byte is written.
static void give_old_metadata(const AreaUpdate& update, MetadataSource source,
                              FileInProgress& made) {
    Ownership ownership = Ownership::Kept;
    const Result<MetadataOutcome> given =
        give_metadata(made.file, *source.file, *source.identity, ownership);
    if (given.outcome == MetadataOutcome::AccessListNotCarried)
        refuse_access_list(*update.kind, given.error);
    if (given.outcome == MetadataOutcome::Failed)
        fail(made.write_error_text, given.error);
    // NotCarried is taken as it is: where the system has no such copy, the new file has the
    // permissions its folder gives every file made there, so it is open to nobody the folder
    // does not admit.
    if (ownership != Ownership::Kept)
        refuse_area_file(*update.kind,
                         "belongs to " + shown_text(owner_name(source.identity->owner)) +
                             ", and the system did not let Zelmor give a new file that owner and "
                             "group",
                         "run as " + shown_text(owner_name(source.identity->owner)) +
                             ", who may keep the file's owner and group");
}

static void flush_and_close(FileInProgress& made) {
    if (const SystemError error = flush_file_to_disk(made.file))
        fail_write(made, error.code);
    close_file_in_progress(made);
}

// The new file has the old one's metadata before a byte is written, so that an access list it
// cannot carry stops the run before anything is written.
static void start_new_file(AreaUpdate& update, MetadataSource source, FileInProgress& made) {
    start_beside(target_folder(update), update.target.name, made);
    give_old_metadata(update, source, made);
}

static void write_new_file(AreaUpdate& update, const AreaLayout& layout, FileInProgress& made) {
    start_new_file(update, old_area_file(update), made);
    if (const int code = write_layout(made.file, made.written, update.areas, layout); code != 0)
        fail_write(made, code);
    flush_and_close(made);
}

// The old content under a private name beside the work file: a second link to the old file
// where the file system allows one, else a copy with the old file's metadata.
static void make_undo(AreaUpdate& update, FileInProgress& undo) {
    const std::string work_name(update.kind->work_file_name);
    if (!link_in_progress(target_folder(update), update.target.name, update.system_folder,
                          work_name, undo)
             .failed) {
        FileIdentity linked;
        if (!identify_name(update.system_folder, undo.name, linked).failed &&
            same_file(linked, update.old_identity))
            return;
        remove_file(update.system_folder, undo.name);
        keep_file_in_progress(undo);
    }
    start_beside(update.system_folder, work_name, undo);
    give_old_metadata(update, old_area_file(update), undo);
    write_to_file(undo, update.areas.bytes.data, update.areas.bytes.size);
    flush_and_close(undo);
}

// The host may have written the file while we worked; replacing it would lose that silently.
static void refuse_if_changed(const AreaUpdate& update) {
    FileIdentity open_now;
    FileIdentity named_now;
    if (const SystemError error = identify_file(update.old_file, open_now))
        fail(update.kind->read_error_text, error);
    const FileIdentity& old = update.old_identity;
    if (identify_name(target_folder(update), update.target.name, named_now).failed ||
        !same_file(named_now, old) || open_now.size != old.size ||
        open_now.modified != old.modified)
        refuse_area_file(*update.kind, changed_while_working_problem,
                         changed_while_working_next_step);
}

HistoryPlace history_place(const AreaUpdate& update) {
    return {update.kind,        &update.system_folder, &target_folder(update),
            update.target.name, update.old_identity,   update.state_put_back};
}

// A run stopped after its commit left the old content under a private name, and no new file of
// the same salt: it becomes state 1 now, the chain moved as that run would have moved it. One
// stopped before its commit left the new file too, and its old content, a second name of the
// area file or a copy of it, is only removed.
static void settle_undo_leftover(const AreaUpdate& update, const std::string& name) {
    const SystemFolder& folder = update.system_folder;
    FileIdentity identity;
    if (!identify_name(folder, name, identity).failed && identity.type == FileType::Regular &&
        same_file(identity, update.old_identity)) {
        remove_file(folder, name);
        return;
    }
    SystemFile file;
    const Leftover leftover =
        judge_leftover(folder, name, update.old_identity.owner, file, identity);
    if (leftover == Leftover::NotOurs)
        warn_leftover_kept(folder, name, "it is not a file that Zelmor may remove");
    if (leftover != Leftover::Left)
        return;
    const HistoryPlace place = history_place(update);
    if (judge_left_undo(place, name) == LeftUndo::BeforeCommit) {
        if (const SystemError error = remove_file(folder, name))
            warn("warning: could not remove " + name + ", a file left by Zelmor", error);
        return;
    }
    if (judge_state(*update.kind, identity, update.old_identity) != UndoFileState::Fit) {
        warn_leftover_kept(folder, name, "it is not a state that Zelmor kept");
        return;
    }
    keep_old_content(place, name, plan_of_salt(salt_of(name)));
}

// Only a run that holds the lock, and has passed every check that can refuse, does this: a
// file of the private pattern is then no other run's, and a refusal has removed nothing. The
// old contents come first, since whether a new file of their salt stands tells what they are.
void settle_leftovers(const AreaUpdate& update) {
    std::vector<std::string> names;
    list_folder(update.system_folder, names);
    for (const std::string& name : names) {
        if (is_private_name(name, update.kind->work_file_name))
            settle_undo_leftover(update, name);
    }
    remove_leftovers(target_folder(update), update.target.name, update.old_identity.owner, {});
    remove_leftovers(update.system_folder, history_index_name(*update.kind),
                     update.old_identity.owner, {});
}

static void warn_other_links(const AreaUpdate& update) {
    if (update.old_identity.links > 1)
        warn("warning: " + std::string(update.kind->area_file_name) +
             " had other hard links; those names keep the old content");
}

// A sorted list or new file from an older version of the tool must not pass for part of this
// run's work; they go once the work is done.
static void remove_stale_work_files(const AreaUpdate& update) {
    for (const std::string_view name :
         {update.kind->sorted_list_file_name, update.kind->new_file_name}) {
        const std::string stale(name);
        FileIdentity identity;
        if (identify_name(update.system_folder, stale, identity).failed ||
            identity.type == FileType::Directory)
            continue;
        const SystemError error = remove_file(update.system_folder, stale);
        if (error && error.code != ENOENT)
            warn("warning: could not remove the stale " + stale, error);
    }
}

static void warn_after_commit(const AreaUpdate& update, Result<RenameOutcome> renamed) {
    // The new content is in place: a failure report would have the operator run the command a
    // second time, which for a move would move the block again.
    if (renamed.outcome == RenameOutcome::RenamedNotDurable)
        warn(shown_text(path_in(target_folder(update).path, update.target.name)) +
                 " is replaced, but the system could not confirm that it reached the disk",
             renamed.error);
    warn_other_links(update);
}

// The commit and what follows it: the new file renamed over the area file, then the old content
// made state 1, the chain moved up to make room for it.
static void put_new_file_in_place(AreaUpdate& update, FileInProgress& new_file,
                                  const FileInProgress& undo) {
    release_before_rename(update.old_file);
    const Result<RenameOutcome> renamed =
        rename_over(target_folder(update), new_file.name, update.target.name);
    if (renamed.outcome == RenameOutcome::NotRenamed)
        fail(update.kind->replace_error_text, renamed.error);
    keep_file_in_progress(new_file);
    keep_file_in_progress(undo);
    mark_work_done();
    keep_old_content(history_place(update), undo.name, new_file.plan);
    warn_after_commit(update, renamed);
}

// The old content takes the new file's salt, which ties the two: see settle_leftovers.
// The index names the old content before the last checks, which must come right before the
// commit, so that a run stopped after the commit leaves no state of unknown origin. A run that
// then refuses leaves a line that no state's file matches.
static void make_tied_undo(AreaUpdate& update, const FileInProgress& new_file,
                           FileInProgress& undo) {
    undo.salt_choice = SaltChoice::Given;
    undo.salt = new_file.salt;
    make_undo(update, undo);
    record_old_content(history_place(update), undo.name, update.command,
                       names_digest(*update.kind, update.areas));
}

static void commit_area_update(AreaUpdate& update, const AreaLayout& layout) {
    FileInProgress new_file;
    write_new_file(update, layout, new_file);
    FileInProgress undo;
    make_tied_undo(update, new_file, undo);
    refuse_if_changed(update);
    put_new_file_in_place(update, new_file, undo);
    remove_stale_work_files(update);
}

// The summary is made before the commit, as every other step that may run out of memory is:
// from the sameness check to the undo taking its name, nothing but the commit runs.
void finish_area_update(AreaUpdate& update, const AreaLayout& layout, Preview preview,
                        AreaChanges& changes, HistoryReport& history) {
    const HistoryPlace place = history_place(update);
    if (preview == Preview::Off)
        settle_leftovers(update);
    else
        history.left_after_commit = undos_left_after_commit(place);
    describe_changes(*update.kind, update.areas, update.named, layout, changes);
    if (changes.sameness == Sameness::Same) {
        describe_newest_state(place, history);
        return;
    }
    history.has_undo = true;
    find_falling_state(place, update.areas, history.falling);
    if (preview == Preview::On)
        return;
    commit_area_update(update, layout);
}

static void refuse_if_state_changed(const AreaUpdate& update, const UndoFile& state) {
    if (undo_file_changed(update.system_folder, state))
        refuse(state.name + " " + std::string(changed_while_working_problem) +
                   "; nothing was changed",
               changed_while_working_next_step);
}

// The state's bytes, as they were judged, with the area file's metadata as it is now: an
// access taken away since the state was put aside stays away.
void commit_state(AreaUpdate& update, UndoFile& state) {
    FileInProgress new_file;
    new_file.plan = state.number;
    start_new_file(update, old_area_file(update), new_file);
    write_to_file(new_file, state.areas.bytes.data, state.areas.bytes.size);
    flush_and_close(new_file);
    FileInProgress undo;
    make_tied_undo(update, new_file, undo);
    refuse_if_changed(update);
    refuse_if_state_changed(update, state);
    release_before_rename(state.file);
    put_new_file_in_place(update, new_file, undo);
}
