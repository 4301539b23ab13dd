// UNDO. After a SORT, MOVE or UNDO state 1 holds the area file as it was before, and the older
// states the contents before that. UNDO n writes state n's content, as it was judged, into a new
// area file with the area file's own owner, group, mode and access list, and commits it as a
// SORT does: the lock, the checks that nobody changed either file meanwhile, the folders synced;
// the content it replaced becomes state 1 and state n leaves the chain, since it is live now.
#include "commands/undo_areas.h"

#include "commands/change_report.h"
#include "platform/report.h"
#include "replacement/area_replacement.h"
#include "rules/area_history.h"
#include "rules/change_texts.h"
#include "rules/report_texts.h"

#include <string>

static std::string history_command(const AreaKind& kind) {
    return "zelmor " + std::string(kind.command_name) + " HISTORY";
}

// The host's further judgements (owners, links) are told as a file that stays where it is.
static std::string unfit_state_next_step(const AreaKind& kind, const UndoFile& state) {
    const StateRefusal refusal =
        state.state == UndoFileState::Missing ? StateRefusal::Missing : StateRefusal::NotAState;
    return written_text(0, [&](TextWriter& writer) {
        write_unfit_state_next_step(writer, kind, state.number, refusal);
    });
}

static void refuse_unfit_state(const AreaKind& kind, const UndoFile& state,
                               const AreaUpdate& update) {
    if (state.state != UndoFileState::Fit)
        refuse(undo_file_problem(kind, state, update.old_identity) +
                   std::string(nothing_changed_words),
               unfit_state_next_step(kind, state));
}

// The state is locked like the area file, so that no other run takes it for its own while it
// is put back.
static void hold_state_file(UndoFile& state) {
    const Result<LockOutcome> lock = lock_for_update(state.file);
    // Held by others, whether or not the system let the run wait for it.
    if (lock.outcome == LockOutcome::Busy || lock.outcome == LockOutcome::BusyNotWaitedFor)
        refuse(state.name + " " + std::string(locked_problem_text) +
                   std::string(nothing_changed_words),
               written_text(
                   0, [](TextWriter& writer) { write_locked_next_step(writer, "that run"); }));
    if (lock.outcome == LockOutcome::Failed)
        fail(std::string(open_error_words) + state.name, lock.error);
}

static void refuse_changed_after_command(const AreaKind& kind, const AreaUpdate& update) {
    if (changed_after_command(kind, update.system_folder, update.old_identity))
        refuse(std::string(kind.area_file_name) + " was changed after the command that made " +
                   std::string(kind.work_file_name) +
                   ", and UNDO would lose that change; nothing was changed",
               "the host wrote the file since; its change is kept, and " + history_command(kind) +
                   " lists the kept states, " + std::string(kind.work_file_name) +
                   " the file as it was before that command");
}

static void report_undo(const AreaKind& kind, const AreaUpdate& update, const UndoFile& state,
                        Preview preview) {
    const std::size_t differing = count_differing_areas(update.areas, state.areas);
    warn(written_text(state.name.size(), [&](TextWriter& writer) {
        write_put_back_line(writer, kind, state.name, state.number, preview, differing);
    }));
    if (update.areas.count != state.areas.count)
        warn(written_text(0, [&](TextWriter& writer) {
            write_area_count_change(writer, kind, preview, update.areas.count, state.areas.count);
        }));
    if (preview == Preview::On)
        warn(preview_end_text);
    else
        warn(written_text(0, [&](TextWriter& writer) { write_take_back(writer, kind); }));
}

void undo_areas(const AreaKind& kind, std::size_t number, Preview preview) {
    AreaUpdate update;
    update.state_put_back = number;
    begin_area_update(kind, update);
    update.command =
        written_text(0, [number](TextWriter& writer) { write_undo_command(writer, number); });
    // A run stopped after its commit has its old content waiting under a private name: that,
    // not the state 1 before it, is what the last command left, and the numbers count from it.
    if (preview == Preview::Off)
        settle_leftovers(update);
    else
        report_left_after_commit(kind, undos_left_after_commit(history_place(update)));
    UndoFile state;
    open_state_file(kind, update.system_folder, number, update.old_identity, state);
    refuse_unfit_state(kind, state, update);
    hold_state_file(state);
    refuse_changed_after_command(kind, update);
    if (preview == Preview::Off)
        commit_state(update, state);
    report_undo(kind, update, state, preview);
}
