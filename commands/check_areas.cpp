// CHECK, made of the same reading as the other commands and judged by their judge: the system
// folder, the area file through trusted links only, its size judged before a byte of it is read,
// and at most as many areas read as there are area numbers, so that a file of any size is
// checked in little memory.
// Every line goes to standard output, the command's own report, which can be read through a
// pipe; refusals to look at all (RA, an untrusted link, no regular file) are the usual ones.
#include "commands/check_areas.h"

#include "platform/report.h"
#include "replacement/area_judge.h"
#include "replacement/area_reader.h"
#include "replacement/file_in_progress.h"
#include "replacement/kept_states.h"
#include "replacement/undo_file.h"
#include "rules/area_changes.h"
#include "rules/name_order.h"
#include "rules/shown_text.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// Groups of repeated names shown before the rest are only counted.
constexpr std::size_t repeats_shown = 5;

// What the checks found: whether SORT and MOVE could take the file.
enum class Fitness { Fit, Unfit };

struct Findings {
    Fitness sort = Fitness::Fit;
    Fitness move = Fitness::Fit;
};

// The file being checked, and where.
using Checked = LookedAtAreaFile;
} // namespace

// Every line carries what the files hold (names, paths, the index's commands), so the whole
// line is shown by the one rule: the tool's own words pass it unchanged.
static void say(const std::string& line) {
    const std::string shown = shown_text(line);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\n', stdout);
}

static void unfit_for_both(Findings& findings) {
    findings.sort = Fitness::Unfit;
    findings.move = Fitness::Unfit;
}

static std::string area_prefix(const AreaKind& kind, std::size_t index) {
    return std::string(kind.area_file_name) + " area " + std::to_string(index + 1) + ": ";
}

// A length byte that claims more than the record holds: the name is cut at the record's end,
// which SORT and MOVE both take.
static void check_record(const AreaKind& kind, const AreaFileContent& areas, std::size_t index,
                         Findings& findings) {
    const AreaRecord record = record_at(areas, index);
    const unsigned length = record[name_length_offset];
    if (length > kind.record_size - name_offset)
        say(area_prefix(kind, index) + "the name length byte, " + std::to_string(length) +
            ", runs past the end of the " + std::to_string(kind.record_size) + "-byte record");
    const std::string_view name = area_name(kind, record);
    const auto control = std::find_if(name.begin(), name.end(), [](char letter) {
        return static_cast<unsigned char>(letter) < 32;
    });
    if (control == name.end())
        return;
    say(area_prefix(kind, index) + "the name holds a control character (code " +
        std::to_string(static_cast<unsigned char>(*control)) + "), which SORT refuses");
    findings.sort = Fitness::Unfit;
}

static HistoryPlace place_of(const Checked& checked) {
    return {checked.kind, &checked.system_folder,
            &folder_of_found(checked.found, checked.system_folder), checked.found.name,
            checked.identity};
}

// What would make SORT and MOVE refuse, told by the judge they refuse by: the lock, tried and
// let go at once, then the file and the folders around it.
static void check_replacement(const Checked& checked, Findings& findings) {
    AreaProblems problems;
    judge_lock(place_of(checked), problems);
    judge_area_file(place_of(checked), problems);
    for (const AreaProblem& problem : problems) {
        say(problem.check_line);
        unfit_for_both(findings);
    }
    if (checked.identity.size / checked.kind->record_size > most_areas)
        say("only the first " + std::to_string(most_areas) + " areas of " +
            std::string(checked.kind->area_file_name) + " are checked");
}

// The named areas in the order of their folded names, equal names by number.
static std::vector<std::size_t> named_by_folded_name(const AreaKind& kind,
                                                     const AreaFileContent& areas,
                                                     std::vector<std::string>& keys) {
    std::vector<std::size_t> named;
    keys.assign(areas.count, std::string());
    for (std::size_t index = 0; index < areas.count; ++index) {
        if (is_empty_area(record_at(areas, index)))
            continue;
        keys[index] = fold_to_lower_case(area_name(kind, record_at(areas, index)));
        named.push_back(index);
    }
    std::stable_sort(named.begin(), named.end(), [&](std::size_t first, std::size_t second) {
        return keys[first] < keys[second];
    });
    return named;
}

// "areas 3, 17 and 40".
static std::string numbers_of(const std::vector<std::size_t>& group) {
    std::string text = "areas ";
    for (std::size_t index = 0; index < group.size(); ++index) {
        const char* joint = index == 0 ? "" : index + 1 == group.size() ? " and " : ", ";
        text += joint + std::to_string(group[index] + 1);
    }
    return text;
}

static void note_repeated_names(const AreaKind& kind, const AreaFileContent& areas) {
    std::vector<std::string> keys;
    const std::vector<std::size_t> named = named_by_folded_name(kind, areas, keys);
    std::size_t groups = 0;
    for (std::size_t start = 0; start < named.size();) {
        std::size_t end = start + 1;
        while (end < named.size() && keys[named[end]] == keys[named[start]])
            ++end;
        if (end - start > 1 && ++groups <= repeats_shown) {
            const std::vector<std::size_t> group(named.begin() + static_cast<long>(start),
                                                 named.begin() + static_cast<long>(end));
            say("note: " + std::string(kind.area_file_name) + " " + numbers_of(group) +
                " have the same name, ignoring letter case: \"" +
                shown_text(area_name(kind, record_at(areas, named[start]))) + "\"");
        }
        start = end;
    }
    if (groups > repeats_shown)
        say("note: and " + std::to_string(groups - repeats_shown) + " more names repeat");
}

// What the next run does with it: the old content of a run stopped after its change is put in
// place as the newest state; the rest is removed.
static std::string next_run_text(const Checked& checked, const SystemFolder& folder,
                                 const std::string& name) {
    const std::string work_name(checked.kind->work_file_name);
    if (&folder == &checked.system_folder && is_private_name(name, work_name) &&
        judge_left_undo(place_of(checked), name) == LeftUndo::AfterCommit)
        return " holds the old content of a run stopped after its change; the next SORT, MOVE "
               "or UNDO puts it in place as " +
               work_name + ", each kept state moving up one";
    return " was left by a run of Zelmor that was stopped; the next SORT, MOVE or UNDO removes "
           "it";
}

static void note_private_names(const Checked& checked, const SystemFolder& folder,
                               std::string_view final_name) {
    std::vector<std::string> names;
    list_folder(folder, names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (is_private_name(name, final_name))
            say("note: " + full_path(folder, name) + next_run_text(checked, folder, name));
    }
}

static void note_leftovers(const Checked& checked) {
    const AreaKind& kind = *checked.kind;
    note_private_names(checked, folder_of_found(checked.found, checked.system_folder),
                       checked.found.name);
    note_private_names(checked, checked.system_folder, kind.work_file_name);
    for (const std::string_view stale : {kind.sorted_list_file_name, kind.new_file_name}) {
        FileIdentity identity;
        if (!identify_name(checked.system_folder, std::string(stale), identity).failed)
            say("note: " + std::string(stale) +
                " was left by an earlier version of Zelmor; the next SORT or MOVE removes it");
    }
}

static void note_work_file(const Checked& checked) {
    const AreaKind& kind = *checked.kind;
    UndoFile work;
    open_state_file(kind, checked.system_folder, 1, checked.identity, work);
    const std::string work_name(kind.work_file_name);
    if (work.state == UndoFileState::Missing) {
        say("note: there is no " + work_name + ", so UNDO has nothing to take back");
        return;
    }
    if (work.state != UndoFileState::Fit) {
        say("note: UNDO would refuse: " + undo_file_problem(kind, work, checked.identity));
        return;
    }
    if (changed_after_command(kind, checked.system_folder, checked.identity)) {
        say("note: UNDO would refuse: " + std::string(kind.area_file_name) +
            " was changed after the command that made " + work_name);
        return;
    }
    const std::size_t differing = count_differing_areas(checked.areas, work.areas);
    say(differing == 0
            ? "note: " + work_name + " holds the same areas as " + std::string(kind.area_file_name)
            : "note: " + work_name + " differs from " + std::string(kind.area_file_name) + " in " +
                  count_of_areas(differing) + "; zelmor " + std::string(kind.command_name) +
                  " UNDO would exchange them");
}

static std::size_t named_count(const AreaFileContent& areas) {
    std::size_t named = 0;
    for (std::size_t index = 0; index < areas.count; ++index) {
        if (!is_empty_area(record_at(areas, index)))
            ++named;
    }
    return named;
}

static void say_count(const Checked& checked) {
    const std::size_t record_size = checked.kind->record_size;
    say(std::string(checked.kind->area_file_name) + " holds " +
        count_of_areas(static_cast<std::size_t>(checked.identity.size / record_size)) + ", " +
        std::to_string(named_count(checked.areas)) + " of them named");
}

static ExitStatus give_verdict(const AreaKind& kind, const Findings& findings) {
    const std::string file(kind.area_file_name);
    if (findings.sort == Fitness::Fit && findings.move == Fitness::Fit) {
        say("SORT and MOVE can take " + file);
        return ExitStatus::Success;
    }
    say(findings.move == Fitness::Fit ? "SORT would refuse " + file + "; MOVE can take it"
                                      : "SORT and MOVE would refuse " + file);
    return ExitStatus::Failure;
}

ExitStatus check_areas(const AreaKind& kind) {
    Checked checked;
    look_at_area_file(kind, checked);
    Findings findings;
    say_count(checked);
    check_replacement(checked, findings);
    for (std::size_t index = 0; index < checked.areas.count; ++index)
        check_record(kind, checked.areas, index, findings);
    note_repeated_names(kind, checked.areas);
    note_leftovers(checked);
    note_work_file(checked);
    return give_verdict(kind, findings);
}
