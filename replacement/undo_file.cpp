// Finding and judging the kept states beside the area file.
//
// Whether the host changed the area file after the last command is told by the times the system
// keeps: a command writes the new area file before it gives the old one the work file's name,
// and giving a file a name sets its change time, so an area file modified later than the work
// file last changed was written after the command, by someone else.
#include "replacement/undo_file.h"

#include "platform/report.h"
#include "rules/check_texts.h"
#include "rules/report_texts.h"
#include "rules/shown_text.h"

#include <string>

UndoFileState judge_state(const AreaKind& kind, const FileIdentity& state,
                          const FileIdentity& area_file) {
    if (state.type != FileType::Regular)
        return UndoFileState::NotRegular;
    if (state.size % kind.record_size != 0)
        return UndoFileState::NotWhole;
    if (state.size / kind.record_size > most_areas)
        return UndoFileState::TooMany;
    if (state.owner != running_user() && state.owner != area_file.owner && state.owner != 0)
        return UndoFileState::Foreign;
    if (same_file(state, area_file))
        return UndoFileState::SecondName;
    if (state.links > 1)
        return UndoFileState::MoreNames;
    return UndoFileState::Fit;
}

void read_chain_standing(const AreaKind& kind, const SystemFolder& system_folder,
                         const FileIdentity& area_file, ChainStanding& standing) {
    for (std::size_t number = 1; number <= kept_state_count; ++number) {
        FileIdentity identity;
        StateStanding& each = standing[number - 1];
        if (identify_name(system_folder, state_file_name(kind, number), identity).failed)
            each = StateStanding::Missing;
        else if (judge_state(kind, identity, area_file) == UndoFileState::Fit)
            each = StateStanding::Kept;
        else
            each = StateStanding::Foreign;
    }
}

// Opened without waiting and never through a link, so that a FIFO or a planted link is judged,
// not followed; judged again through the handle, which is what is read.
void open_state_file(const AreaKind& kind, const SystemFolder& system_folder, std::size_t number,
                     const FileIdentity& area_file, UndoFile& state) {
    state.number = number;
    state.name = state_file_name(kind, number);
    state.state = UndoFileState::Missing;
    if (identify_name(system_folder, state.name, state.identity).failed)
        return;
    state.state = judge_state(kind, state.identity, area_file);
    if (state.state != UndoFileState::Fit)
        return;
    SystemError error = open_for_reading(system_folder, state.name, state.file);
    if (!error)
        error = identify_file(state.file, state.identity);
    if (error)
        fail(std::string(open_error_words) + state.name, error);
    state.state = judge_state(kind, state.identity, area_file);
    if (state.state != UndoFileState::Fit)
        return;
    read_areas(kind, state.file, state.identity.size, state.areas);
}

bool undo_file_changed(const SystemFolder& system_folder, const UndoFile& state) {
    FileIdentity named;
    return identify_name(system_folder, state.name, named).failed ||
           !same_file(named, state.identity) || named.size != state.identity.size ||
           named.modified != state.identity.modified;
}

static std::string state_problem_text(const AreaKind& kind, const std::string& name,
                                      StateProblem problem) {
    return written_text(
        name.size(), [&](TextWriter& writer) { write_state_problem(writer, kind, name, problem); });
}

static std::string missing_state_text(const UndoFile& state) {
    return written_text(state.name.size(), [&](TextWriter& writer) {
        write_missing_state(writer, state.name, state.number);
    });
}

std::string undo_file_problem(const AreaKind& kind, const UndoFile& state,
                              const FileIdentity& area_file) {
    const std::string& name = state.name;
    const std::string area_name(kind.area_file_name);
    switch (state.state) {
    case UndoFileState::Missing:
        return missing_state_text(state);
    case UndoFileState::NotRegular:
        return state_problem_text(kind, name, StateProblem::NotRegular);
    case UndoFileState::NotWhole:
        return state_problem_text(kind, name, StateProblem::NotWhole);
    case UndoFileState::TooMany:
        return state_problem_text(kind, name, StateProblem::TooMany);
    case UndoFileState::Foreign:
        return name + " belongs to " + shown_text(owner_name(state.identity.owner)) +
               ", neither you nor " + shown_text(owner_name(area_file.owner)) + ", who owns " +
               area_name +
               (running_user() != 0 && area_file.owner != 0 ? std::string(", nor root")
                                                            : std::string());
    case UndoFileState::SecondName:
        return name + " is another name of " + area_name + ", not a copy of it as it was";
    case UndoFileState::MoreNames:
        return name + " has other names (hard links), so it is no copy that Zelmor kept";
    case UndoFileState::Fit:
        break;
    }
    return {};
}

// A system that keeps no change time gives 0, and then nothing can be told; without a state 1
// there is no last command to tell by.
bool changed_after_command(const AreaKind& kind, const SystemFolder& system_folder,
                           const FileIdentity& area_file) {
    FileIdentity newest;
    if (identify_name(system_folder, state_file_name(kind, 1), newest).failed)
        return false;
    return newest.changed != 0 && area_file.modified > newest.changed;
}
