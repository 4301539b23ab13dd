// The judge's problems, each in the command's words and in CHECK's.
#include "replacement/area_judge.h"

#include "platform/report.h"
#include "replacement/file_in_progress.h"
#include "replacement/undo_file.h"
#include "rules/area_fitness.h"
#include "rules/check_texts.h"
#include "rules/report_texts.h"
#include "rules/shown_text.h"

#include <cerrno>
#include <string_view>

void report_problem(const AreaProblem& problem) {
    if (problem.verb == ProblemVerb::Refuse && problem.next_step.empty())
        refuse(problem.text);
    if (problem.verb == ProblemVerb::Refuse)
        refuse(problem.text, problem.next_step);
    if (problem.note.empty())
        fail(problem.text, problem.cause);
    if (problem.next_step.empty())
        fail(problem.text, problem.cause, {problem.note});
    fail(problem.text, problem.cause, {problem.note, problem.next_step});
}

// A refusal for what the area file is, with what to do, and CHECK's line for the same.
static void add_area_problem(const AreaKind& kind, const std::string& problem,
                             const std::string& next_step, AreaProblems& problems) {
    const std::string file(kind.area_file_name);
    AreaProblem added;
    added.text = file + " " + problem + "; nothing was changed";
    added.next_step = next_step;
    added.check_line = file + " " + problem + std::string(area_problem_check_words);
    problems.push_back(added);
}

AreaProblem locked_problem(const AreaKind& kind, const FileIdentity& identity) {
    // The process's name is whatever its owner chose, so it is shown by the rule.
    const std::string holder = shown_text(lock_holder(identity));
    const std::string program = holder.empty() ? std::string(unknown_holder_words) : holder;
    AreaProblems problems;
    add_area_problem(
        kind,
        std::string(locked_problem_text) + (holder.empty() ? std::string() : " (" + holder + ")"),
        written_text(program.size(),
                     [&](TextWriter& writer) { write_locked_next_step(writer, program); }),
        problems);
    return problems.front();
}

// The probe is a handle of its own: its lock goes when it is dropped, while the handle the
// run reads through stays open.
void judge_lock(const HistoryPlace& place, AreaProblems& problems) {
    SystemFile probe;
    FileIdentity identity;
    if (open_for_reading(*place.target_folder, place.target_name, probe).failed ||
        identify_file(probe, identity).failed || !same_file(identity, place.area_file))
        return;
    const Result<LockOutcome> lock = try_lock(probe);
    if (lock.outcome == LockOutcome::Busy || lock.outcome == LockOutcome::BusyNotWaitedFor)
        problems.push_back(locked_problem(*place.kind, identity));
}

// "MESSAGES.RA belongs to ...": what the file is, then the way out.
static void add_ownership_problem(const AreaKind& kind, const std::string& whose,
                                  const std::string& way_out, AreaProblems& problems) {
    const std::string file(kind.area_file_name);
    AreaProblem problem;
    problem.text = file + " belongs to " + whose + "; " + way_out + "; nothing was changed";
    problem.check_line =
        file + " belongs to " + whose + ", so SORT and MOVE would refuse it; " + way_out;
    problems.push_back(problem);
}

void judge_ownership(const AreaKind& kind, const FileIdentity& identity, AreaProblems& problems) {
    const OwnershipGrant grant = may_give_ownership(identity);
    // The names are looked up only for a refusal: the system's look-up may take memory of its
    // own, and it has no business in a run that goes on.
    if (grant == OwnershipGrant::Givable || grant == OwnershipGrant::NotCarried)
        return;
    const std::string owner = shown_text(owner_name(identity.owner));
    const std::string not_in =
        "its group " + shown_text(group_name(identity.group)) + ", which you are not in";
    if (grant == OwnershipGrant::OwnerNotGivable)
        add_ownership_problem(kind, owner, "run as " + owner + " or as root", problems);
    if (grant == OwnershipGrant::NeitherGivable)
        add_ownership_problem(kind, owner + " and " + not_in, "run as " + owner + " or as root",
                              problems);
    if (grant == OwnershipGrant::GroupNotGivable)
        add_ownership_problem(kind, "you and " + not_in, "run as root", problems);
}

// SORT and MOVE write the file whole; one the runner may not write is refused as an open that
// the system refused, as it always was.
static void judge_writable(const HistoryPlace& place, AreaProblems& problems) {
    if (const SystemError error =
            may_write(*place.target_folder, place.target_name, place.area_file)) {
        AreaProblem problem;
        problem.verb = ProblemVerb::Fail;
        problem.text = place.kind->open_error_text;
        problem.cause = error;
        problem.note =
            std::string(path_tried_words) + full_path(*place.target_folder, place.target_name);
        const std::string read_only =
            std::string(place.kind->area_file_name) + " is read-only for you, so SORT and MOVE";
        problem.next_step = read_only +
                            " refuse it; run as a user who may write it, or give yourself "
                            "write permission on it";
        problem.check_line = read_only + " would refuse it";
        problems.push_back(problem);
    }
}

static bool same_folder(const SystemFolder& first, const SystemFolder& second) {
    FileIdentity one;
    FileIdentity other;
    return !identify_name(first, ".", one).failed && !identify_name(second, ".", other).failed &&
           same_file(one, other);
}

// The work file, sorted list and new file names are the tool's own: an area file that is one
// of them would be overwritten by its own undo.
static void judge_own_name(const HistoryPlace& place, AreaProblems& problems) {
    if (!same_folder(*place.system_folder, *place.target_folder))
        return;
    const AreaKind& kind = *place.kind;
    for (const std::string_view own :
         {kind.work_file_name, kind.sorted_list_file_name, kind.new_file_name}) {
        if (place.target_name == own)
            add_area_problem(kind, "leads to " + std::string(own) + ", a file of Zelmor's own",
                             "point " + std::string(kind.area_file_name) +
                                 " at the area file itself, not at " + std::string(own),
                             problems);
    }
}

// The old content takes the work file's name once the new file is in place. What stands there
// and is not the tool's would be lost under it: a folder would leave the command without its
// undo, and a FIFO, a link or a file of another's is not the tool's to remove. Another name of
// the area file, or a file with other names, loses only that name. UNDO of state 1 says itself
// why it cannot take what stands there.
static bool work_file_name_is_taken(const HistoryPlace& place, const FileIdentity& identity) {
    if (identity.type != FileType::Regular)
        return true;
    const UndoFileState state = judge_state(*place.kind, identity, place.area_file);
    return state != UndoFileState::Fit && state != UndoFileState::SecondName &&
           state != UndoFileState::MoreNames && identity.links <= 1;
}

static void judge_work_file_name(const HistoryPlace& place, AreaProblems& problems) {
    UndoFile there;
    there.name = place.kind->work_file_name;
    if (place.state_put_back == 1 ||
        identify_name(*place.system_folder, there.name, there.identity).failed ||
        !work_file_name_is_taken(place, there.identity))
        return;
    there.state = judge_state(*place.kind, there.identity, place.area_file);
    const std::string what =
        there.identity.type == FileType::Directory
            ? written_text(there.name.size(),
                           [&](TextWriter& writer) {
                               write_state_problem(writer, *place.kind, there.name,
                                                   StateProblem::Folder);
                           })
            : undo_file_problem(*place.kind, there, place.area_file);
    const std::string why(work_name_kept_words);
    AreaProblem problem;
    problem.text = what + why + std::string(work_name_taken_refusal_words);
    problem.check_line = what + why + std::string(work_name_taken_check_words);
    problems.push_back(problem);
}

std::string unwritable_folder_next_step(const SystemFolder& folder) {
    return "run as a user who may make files in " + full_folder_path(folder) +
           ", or give yourself write permission there";
}

std::string unwritable_folder_text(const SystemFolder& folder, SystemError cause) {
    return "cannot create a file in " + full_folder_path(folder) + " (" +
           describe_error_code(cause.code) +
           "); SORT, MOVE and UNDO need to write there; nothing was changed";
}

// The new file is made beside the area file, and the old content beside the work file. A
// folder whose writability the system cannot tell beforehand is not held against the command:
// the making of the new file then refuses as a folder that says no here would.
static void judge_folders(const HistoryPlace& place, AreaProblems& problems) {
    for (const SystemFolder* folder : {place.target_folder, place.system_folder}) {
        const Result<FolderAccess> access = may_write_folder(*folder);
        if (access.outcome != FolderAccess::NotWritable)
            continue;
        AreaProblem problem;
        problem.text = unwritable_folder_text(*folder, access.error);
        problem.next_step = unwritable_folder_next_step(*folder);
        problem.check_line = "no file can be made in " + full_folder_path(*folder) +
                             ", where SORT and MOVE need to write (" +
                             describe_error_code(access.error.code) + ")";
        problems.push_back(problem);
        if (same_folder(*place.target_folder, *place.system_folder))
            return;
    }
}

// SORT and MOVE take only whole records, and only as many areas as there are numbers; CHECK
// tells how far the file is from that.
static void judge_size(const AreaKind& kind, std::uint64_t size, AreaProblems& problems) {
    const SizeFitness fitness = size_fitness(kind, size);
    for (const SizeProblem problem : size_problem_order) {
        if (!has_size_problem(fitness, problem))
            continue;
        AreaProblem added;
        added.text =
            written_text(0, [&](TextWriter& writer) { write_size_refusal(writer, kind, problem); });
        added.next_step = written_text(
            0, [&](TextWriter& writer) { write_size_next_step(writer, kind, fitness, problem); });
        added.check_line =
            std::string(kind.area_file_name) + " " + written_text(0, [&](TextWriter& writer) {
                write_size_problem(writer, kind, fitness, problem);
            });
        problems.push_back(added);
    }
}

void judge_area_file(const HistoryPlace& place, AreaProblems& problems) {
    judge_writable(place, problems);
    judge_own_name(place, problems);
    judge_work_file_name(place, problems);
    judge_folders(place, problems);
    judge_ownership(*place.kind, place.area_file, problems);
    judge_size(*place.kind, place.area_file.size, problems);
}
