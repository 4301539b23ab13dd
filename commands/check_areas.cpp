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
#include "rules/change_texts.h"
#include "rules/check_texts.h"
#include "rules/name_order.h"
#include "rules/shown_text.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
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

// One of the rules' lines.
template <typename Write> static void say_written(Write write) {
    say(written_text(largest_record_size, write));
}

// A length byte that claims more than the record holds: the name is cut at the record's end,
// which SORT and MOVE both take.
static void check_record(const AreaKind& kind, const AreaFileContent& areas, std::size_t index,
                         Findings& findings) {
    const AreaRecord record = record_at(areas, index);
    const unsigned length = record[name_length_offset];
    if (length > kind.record_size - name_offset)
        say_written(
            [&](TextWriter& writer) { write_overlong_name(writer, kind, index + 1, length); });
    const std::string_view name = area_name(kind, record);
    const auto control = std::find_if(name.begin(), name.end(), [](char letter) {
        return static_cast<unsigned char>(letter) < 32;
    });
    if (control == name.end())
        return;
    say_written([&](TextWriter& writer) {
        write_control_character(writer, kind, index + 1, static_cast<unsigned char>(*control));
    });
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
        say_written([&](TextWriter& writer) { write_only_first_checked(writer, *checked.kind); });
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

// "3, 17 and 40".
static std::string numbers_of(const std::vector<std::size_t>& group) {
    std::string text;
    for (std::size_t index = 0; index < group.size(); ++index)
        text += std::string(repeat_joint(index, group.size())) + std::to_string(group[index] + 1);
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
            const std::string name = shown_text(area_name(kind, record_at(areas, named[start])));
            say(written_text(0, [&](TextWriter& writer) { write_repeat_start(writer, kind); }) +
                numbers_of(group) + written_text(name.size(), [&](TextWriter& writer) {
                    write_repeat_end(writer, name);
                }));
        }
        start = end;
    }
    if (groups > repeats_shown)
        say_written(
            [&](TextWriter& writer) { write_more_repeats(writer, groups - repeats_shown); });
}

// What the next run does with it: the old content of a run stopped after its change is put in
// place as the newest state; the rest is removed.
static std::string next_run_text(const Checked& checked, const SystemFolder& folder,
                                 const std::string& name) {
    const std::string work_name(checked.kind->work_file_name);
    const std::string path = full_path(folder, name);
    if (&folder == &checked.system_folder && is_private_name(name, work_name) &&
        judge_left_undo(place_of(checked), name) == LeftUndo::AfterCommit)
        return written_text(path.size(), [&](TextWriter& writer) {
            write_left_after_commit(writer, *checked.kind, path);
        });
    return written_text(path.size(),
                        [&](TextWriter& writer) { write_left_by_stopped_run(writer, path); });
}

static void note_private_names(const Checked& checked, const SystemFolder& folder,
                               std::string_view final_name) {
    std::vector<std::string> names;
    list_folder(folder, names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (is_private_name(name, final_name))
            say(std::string(note_words) + next_run_text(checked, folder, name));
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
            say(std::string(note_words) + std::string(stale) +
                " was left by an earlier version of Zelmor; the next SORT or MOVE removes it");
    }
}

static void note_work_file(const Checked& checked) {
    const AreaKind& kind = *checked.kind;
    UndoFile work;
    open_state_file(kind, checked.system_folder, 1, checked.identity, work);
    if (work.state == UndoFileState::Missing)
        return say_written([&](TextWriter& writer) { write_no_work_file(writer, kind); });
    const std::string refusal(undo_would_refuse_words);
    if (work.state != UndoFileState::Fit)
        return say(refusal + undo_file_problem(kind, work, checked.identity));
    if (changed_after_command(kind, checked.system_folder, checked.identity))
        return say(refusal + written_text(0, [&](TextWriter& writer) {
                       write_changed_after_command(writer, kind);
                   }));
    const std::size_t differing = count_differing_areas(checked.areas, work.areas);
    say_written([&](TextWriter& writer) {
        if (differing == 0)
            write_work_file_same(writer, kind);
        else
            write_work_file_differs(writer, kind, differing);
    });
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
    say_written([&](TextWriter& writer) {
        write_check_count(writer, *checked.kind, checked.identity.size / record_size,
                          named_count(checked.areas));
    });
}

static ExitStatus give_verdict(const AreaKind& kind, const Findings& findings) {
    const CheckVerdict verdict = findings.move == Fitness::Unfit   ? CheckVerdict::BothRefuse
                                 : findings.sort == Fitness::Unfit ? CheckVerdict::SortRefuses
                                                                   : CheckVerdict::BothTake;
    say_written([&](TextWriter& writer) { write_verdict(writer, kind, verdict); });
    return verdict == CheckVerdict::BothTake ? ExitStatus::Success : ExitStatus::Failure;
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
