// What keeps a SORT, MOVE or UNDO from replacing an area file, judged without writing a byte:
// the one judge that the commands, their previews and CHECK share, so that CHECK's verdict and
// a preview's status are the command's. Each problem is a value: the command's own report of
// it, and the line CHECK gives it.
#pragma once

#include "platform/system.h"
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
    // CHECK's line for it.
    std::string check_line;
};

using AreaProblems = std::vector<AreaProblem>;

// The command's report of the problem; the program stops.
[[noreturn]] void report_problem(const AreaProblem& problem);

// A new file of the running user's could not have the area file's owner and group: only the
// superuser gives a file away. Nothing where the system carries no owner at all.
void judge_ownership(const AreaKind& kind, const FileIdentity& identity, AreaProblems& problems);
