// UNDO. After a SORT or MOVE the work file holds the area file as it was before; an exchange of
// the two names brings it back and keeps what the command made as the work file, so that a
// second UNDO is a redo. The exchange is a commit like any other: the lock, the checks that
// nobody changed either file meanwhile, and the folders synced.
#include "commands/undo_areas.h"

#include "platform/report.h"
#include "replacement/area_replacement.h"

#include <string>

static void refuse_unfit_work_file(const AreaKind& kind, const UndoFile& work,
                                   const AreaUpdate& update) {
    if (work.state != UndoFileState::Fit)
        refuse(undo_file_problem(kind, work, update.old_identity) + "; nothing was changed");
}

// The work file is locked like the area file, so that no other run takes it for its own while
// it changes names.
static void hold_work_file(const AreaKind& kind, UndoFile& work) {
    const Result<LockOutcome> lock = lock_for_update(work.file);
    // Held by others, whether or not the system let the run wait for it.
    if (lock.outcome == LockOutcome::Busy || lock.outcome == LockOutcome::BusyNotWaitedFor)
        refuse(std::string(kind.work_file_name) +
               " is locked by another program or another run of Zelmor; nothing was changed");
    if (lock.outcome == LockOutcome::Failed)
        fail("Error opening " + std::string(kind.work_file_name), lock.error);
}

static void refuse_changed_after_command(const AreaKind& kind, const AreaUpdate& update,
                                         const UndoFile& work) {
    if (changed_after_command(update.old_identity, work))
        refuse(std::string(kind.area_file_name) + " was changed after the command that made " +
               std::string(kind.work_file_name) +
               ", and UNDO would lose that change; nothing was changed");
}

static void report_exchange(const AreaKind& kind, const AreaUpdate& update, const UndoFile& work,
                            Preview preview) {
    const std::size_t differing = count_differing_areas(update.areas, work.areas);
    const std::string files =
        std::string(kind.area_file_name) + " and " + std::string(kind.work_file_name);
    const std::string counted =
        differing == 0 ? std::string("no area differs") : count_of_areas(differing) + " differ";
    const bool on = preview == Preview::On;
    warn((on ? "would exchange " + files : files + " are exchanged") + ": " + counted);
    if (update.areas.count != work.areas.count)
        warn(std::string(kind.area_file_name) + (on ? " would go" : " goes") + " from " +
             std::to_string(update.areas.count) + " to " + std::to_string(work.areas.count) +
             " areas");
    warn(on ? std::string("this was a preview: nothing was changed")
            : "to take it back: zelmor " + std::string(kind.command_name) + " UNDO");
}

void undo_areas(const AreaKind& kind, Preview preview) {
    AreaUpdate update;
    begin_area_update(kind, update);
    // A run stopped after its commit has its undo waiting under a private name: that, not the
    // work file before it, is what the last command left.
    if (preview == Preview::Off)
        settle_leftovers(update);
    UndoFile work;
    open_undo_file(kind, update.system_folder, update.old_identity, work);
    refuse_unfit_work_file(kind, work, update);
    hold_work_file(kind, work);
    refuse_changed_after_command(kind, update, work);
    if (preview == Preview::Off)
        commit_exchange(update, work);
    report_exchange(kind, update, work, preview);
}
