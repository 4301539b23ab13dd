// What keeps a SORT, MOVE or UNDO from replacing an area file, judged without writing a byte:
// the one judge that the commands, their previews and CHECK share, so that CHECK's verdict and
// a preview's status are the command's. Each problem is a value: the command's own report of
// it, and the line CHECK gives it.
#pragma once

#include "platform/system.h"
#include "replacement/kept_states.h"
#include "rules/area_file.h"

#include <string>
#include <vector>

// A problem that the command refuses, or a step that fails with the system's cause.
enum class ProblemVerb { Refuse, Fail };

struct AreaProblem {
    ProblemVerb verb = ProblemVerb::Refuse;
    // A refusal's whole text after "Zelmor: ", or the failed step.
    std::string text;
    // For a failure: its cause, and a note of the tool's own after it where there is one.
    SystemError cause;
    std::string note;
    // What happened in plain words and what to do, a line of its own after the report.
    std::string next_step;
    // CHECK's line for it.
    std::string check_line;
};

using AreaProblems = std::vector<AreaProblem>;

// The command's report of the problem; the program stops.
[[noreturn]] void report_problem(const AreaProblem& problem);

// Another program, or another run, holds the lock on the area file.
AreaProblem locked_problem(const AreaKind& kind, const FileIdentity& identity);

// For a run that does not update: the lock tried at once through a handle of its own and let
// go with it, so that the host is kept from the file for no more than a moment. A run that
// updates waits for the lock instead (lock_for_update) and reports locked_problem itself.
void judge_lock(const HistoryPlace& place, AreaProblems& problems);

// A new file of the running user's could not have the area file's owner and group: only the
// superuser gives a file away. Nothing where the system carries no owner at all.
void judge_ownership(const AreaKind& kind, const FileIdentity& identity, AreaProblems& problems);

// Everything but the lock that keeps the file reached at `place` from being replaced, in the
// order a command meets it: read-only for the runner, a name of the tool's own, a folder at
// the work file's name, a folder where no file can be made, an owner the runner cannot give,
// a last record cut short, more areas than numbers.
void judge_area_file(const HistoryPlace& place, AreaProblems& problems);

// The refusal for a folder where the run could make no file, as judged or as met, and what to
// do about it.
std::string unwritable_folder_text(const SystemFolder& folder, SystemError cause);
std::string unwritable_folder_next_step(const SystemFolder& folder);
