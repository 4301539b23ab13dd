// The judge's problems, each in the command's words and in CHECK's.
#include "replacement/area_judge.h"

#include "platform/report.h"

void report_problem(const AreaProblem& problem) {
    if (problem.verb == ProblemVerb::Refuse)
        refuse(problem.text);
    if (problem.note.empty())
        fail(problem.text, problem.cause);
    fail(problem.text, problem.cause, {problem.note});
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
    const std::string owner = owner_name(identity.owner);
    const std::string not_in = "its group " + group_name(identity.group) + ", which you are not in";
    if (grant == OwnershipGrant::OwnerNotGivable)
        add_ownership_problem(kind, owner, "run as " + owner + " or as root", problems);
    if (grant == OwnershipGrant::NeitherGivable)
        add_ownership_problem(kind, owner + " and " + not_in, "run as " + owner + " or as root",
                              problems);
    if (grant == OwnershipGrant::GroupNotGivable)
        add_ownership_problem(kind, "you and " + not_in, "run as root", problems);
}
