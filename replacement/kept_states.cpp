// The chain of kept states moved up after a commit, stopped runs finished, the state that falls
// off, and the index.
#include "replacement/kept_states.h"

#include "platform/report.h"
#include "replacement/file_in_progress.h"
#include "rules/shown_text.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string_view>
#include <unordered_map>

static void warn_kept_aside(const HistoryPlace& place, const std::string& undo_name,
                            SystemError cause) {
    warn("warning: the old content could not become " + std::string(place.kind->work_file_name) +
             "; it is kept as " + undo_name + ", and the next run puts it in place",
         cause);
}

// A state that cannot move up stops the chain where it is: the old content then waits under
// its private name, since taking state 1 would push out a state that could not move.
static bool move_chain_up(const HistoryPlace& place, const ChainShift& shift,
                          const std::string& undo_name) {
    for (std::size_t number = shift.highest_moved; number >= 1; --number) {
        const std::string from = state_file_name(*place.kind, number);
        const SystemError error =
            rename_file(*place.system_folder, from, state_file_name(*place.kind, number + 1));
        if (error) {
            warn_kept_aside(place, undo_name, error);
            return false;
        }
    }
    return true;
}

static void warn_index(const AreaKind& kind, IndexTrouble trouble, SystemError cause) {
    warn(written_text(0, [&](TextWriter& writer) { write_index_warning(writer, kind, trouble); }),
         cause);
}

static bool index_is_trusted(const HistoryPlace& place, const FileIdentity& identity) {
    return identity.type == FileType::Regular && identity.size <= largest_index_size &&
           (identity.owner == running_user() || identity.owner == place.area_file.owner ||
            identity.owner == 0);
}

// An index that is missing, or not the tool's, is no trouble: its columns are only unknown.
static std::string read_index_text(const HistoryPlace& place) {
    SystemFile file;
    FileIdentity identity;
    const std::string name = history_index_name(*place.kind);
    SystemError error = open_for_reading(*place.system_folder, name, file);
    if (!error)
        error = identify_file(file, identity);
    if (error || !index_is_trusted(place, identity)) {
        if (error && error.code != ENOENT)
            warn_index(*place.kind, IndexTrouble::NotRead, error);
        return {};
    }
    std::string text(static_cast<std::size_t>(identity.size), '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        std::size_t got = 0;
        error = read_some(file, text.data() + filled, text.size() - filled, got);
        if (error || got == 0) {
            warn_index(*place.kind, IndexTrouble::NotRead, error ? error : unexplained_failure);
            return {};
        }
        filled += got;
    }
    return text;
}

std::vector<StateRecord> read_state_records(const HistoryPlace& place) {
    return parse_state_records(read_index_text(place));
}

const StateRecord* record_of(const std::vector<StateRecord>& records, const FileIdentity& state) {
    for (const StateRecord& record : records) {
        if (record.serial == state.serial && record.size == state.size &&
            record.modified == state.modified)
            return &record;
    }
    return nullptr;
}

static SystemError write_index_file(SystemFile& file, const std::string& text) {
    if (const SystemError error = give_usual_mode(file))
        return error;
    if (const SystemError error = write_at(file, 0, text.data(), text.size()))
        return error;
    if (const SystemError error = flush_file_to_disk(file))
        return error;
    return close_system_file(file);
}

// Rewritten whole under a private name and renamed over the index: the index only names the
// columns of HISTORY, so what cannot be written is a warning.
static void write_index(const HistoryPlace& place, const std::vector<StateRecord>& records) {
    const SystemFolder& folder = *place.system_folder;
    const std::string name = history_index_name(*place.kind);
    const std::string made = fresh_private_name(name);
    SystemFile file;
    const Result<CreateOutcome> created = create_new_file(folder, made, file);
    SystemError error = created.error;
    if (created.outcome == CreateOutcome::Created) {
        note_name_in_progress(folder, made);
        error = write_index_file(file, format_state_records(records));
        if (!error)
            error = rename_file(folder, made, name);
        if (error)
            remove_file(folder, made);
        drop_name_in_progress(folder, made);
    }
    if (error)
        warn_index(*place.kind, IndexTrouble::NotWritten, error);
}

// The records of the states as they stand, the newest one first. The one that falls off the end
// keeps its line until the next index is written, and no state's file matches it meanwhile.
static std::vector<StateRecord> records_with_newest(const HistoryPlace& place,
                                                    const std::vector<StateRecord>& before,
                                                    const StateRecord& newest) {
    std::vector<StateRecord> records = {newest};
    for (std::size_t number = 1; number <= kept_state_count; ++number) {
        FileIdentity identity;
        if (identify_name(*place.system_folder, state_file_name(*place.kind, number), identity)
                .failed)
            continue;
        if (const StateRecord* record = record_of(before, identity))
            records.push_back(*record);
    }
    return records;
}

static StateRecord record_for(const FileIdentity& identity, std::uint64_t digest,
                              const std::string& command) {
    return {identity.serial,
            identity.size,
            identity.modified,
            static_cast<std::int64_t>(std::time(nullptr)),
            digest,
            command};
}

// Renaming between two names of one file does nothing, which would leave the private name.
static void put_newest_in_place(const HistoryPlace& place, const std::string& undo_name) {
    const SystemFolder& folder = *place.system_folder;
    const std::string work_name(place.kind->work_file_name);
    FileIdentity there;
    FileIdentity ours;
    if (!identify_name(folder, work_name, there).failed &&
        !identify_name(folder, undo_name, ours).failed && same_file(there, ours)) {
        remove_file(folder, undo_name);
        return;
    }
    const Result<RenameOutcome> renamed = rename_over(folder, undo_name, work_name);
    if (renamed.outcome == RenameOutcome::NotRenamed)
        warn_kept_aside(place, undo_name, renamed.error);
    if (renamed.outcome == RenameOutcome::RenamedNotDurable)
        warn(work_name + " holds the old content, but the system could not confirm that it "
                         "reached the disk",
             renamed.error);
}

// What stands at a state's name and is not the tool's stays where it is; the operator is told,
// since the states beyond it no longer move and the one below it falls off in its place.
static void warn_foreign_states(const HistoryPlace& place, const ChainStanding& standing,
                                std::size_t vacated) {
    for (std::size_t number = 2; number <= std::min(vacated, kept_state_count); ++number) {
        if (standing[number - 1] == StateStanding::Foreign)
            warn_leftover_kept(*place.system_folder, state_file_name(*place.kind, number),
                               "it is not a state that Zelmor kept, so the history moves no "
                               "state onto it");
    }
}

void record_old_content(const HistoryPlace& place, const std::string& undo_name,
                        const std::string& command, std::uint64_t digest) {
    FileIdentity undo;
    if (identify_name(*place.system_folder, undo_name, undo).failed)
        return;
    const std::vector<StateRecord> before = read_state_records(place);
    write_index(place, records_with_newest(place, before, record_for(undo, digest, command)));
}

// The renames need no memory of their own, so that memory running out once the commit is made
// cannot leave the old content aside.
void keep_old_content(const HistoryPlace& place, const std::string& undo_name,
                      std::size_t vacated) {
    ChainStanding standing;
    read_chain_standing(*place.kind, *place.system_folder, place.area_file, standing);
    const ChainShift shift = plan_chain_shift(standing, vacated);
    if (!move_chain_up(place, shift, undo_name))
        return;
    put_newest_in_place(place, undo_name);
    warn_foreign_states(place, standing, vacated);
}

LeftUndo judge_left_undo(const HistoryPlace& place, const std::string& undo_name) {
    FileIdentity identity;
    const std::string new_file = private_name(place.target_name, salt_of(undo_name));
    return identify_name(*place.target_folder, new_file, identity).failed ? LeftUndo::AfterCommit
                                                                          : LeftUndo::BeforeCommit;
}

std::vector<std::string> undos_left_after_commit(const HistoryPlace& place) {
    std::vector<std::string> names;
    std::vector<std::string> left;
    if (list_names(*place.system_folder, names).failed)
        return left;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        FileIdentity identity;
        if (!is_private_name(name, place.kind->work_file_name) ||
            judge_left_undo(place, name) != LeftUndo::AfterCommit ||
            identify_name(*place.system_folder, name, identity).failed ||
            same_file(identity, place.area_file))
            continue;
        left.push_back(name);
    }
    return left;
}

namespace {
// The named areas of the falling state, by name, with the number of the first that bears it.
using NamesOnlyThere = std::unordered_map<std::string_view, std::size_t>;
} // namespace

static void strike_names_held(const AreaKind& kind, const AreaFileContent& areas,
                              NamesOnlyThere& only_there) {
    for (std::size_t index = 0; index < areas.count && !only_there.empty(); ++index) {
        const AreaRecord record = record_at(areas, index);
        if (!is_empty_area(record))
            only_there.erase(area_name(kind, record));
    }
}

static void collect_names(const AreaKind& kind, const AreaFileContent& areas,
                          NamesOnlyThere& names) {
    for (std::size_t index = 0; index < areas.count; ++index) {
        const AreaRecord record = record_at(areas, index);
        if (!is_empty_area(record))
            names.try_emplace(area_name(kind, record), index);
    }
}

static void tell_falling(const AreaKind& kind, const UndoFile& oldest,
                         const NamesOnlyThere& only_there, FallingState& falling) {
    falling.name = oldest.name;
    falling.only_there = only_there.size();
    std::vector<std::size_t> indexes;
    for (const auto& entry : only_there)
        indexes.push_back(entry.second);
    std::sort(indexes.begin(), indexes.end());
    for (std::size_t shown = 0; shown < indexes.size() && shown < 5; ++shown) {
        const std::string_view name = area_name(kind, record_at(oldest.areas, indexes[shown]));
        falling.first.push_back({indexes[shown] + 1, shown_text(name)});
    }
}

// Whether the index tells that the state bears the names the area file bears.
static bool names_all_stand(const HistoryPlace& place, std::size_t number,
                            const AreaFileContent& areas) {
    FileIdentity identity;
    if (identify_name(*place.system_folder, state_file_name(*place.kind, number), identity).failed)
        return false;
    const std::vector<StateRecord> records = read_state_records(place);
    const StateRecord* record = record_of(records, identity);
    return record != nullptr && record->names_digest != 0 &&
           record->names_digest == names_digest(*place.kind, areas);
}

void find_falling_state(const HistoryPlace& place, const AreaFileContent& areas,
                        FallingState& falling) {
    const AreaKind& kind = *place.kind;
    ChainStanding standing;
    read_chain_standing(kind, *place.system_folder, place.area_file, standing);
    const ChainShift shift = plan_chain_shift(standing, kept_state_count);
    if (shift.replaced == 0 || names_all_stand(place, shift.replaced, areas))
        return;
    UndoFile oldest;
    open_state_file(kind, *place.system_folder, shift.replaced, place.area_file, oldest);
    if (oldest.state != UndoFileState::Fit)
        return;
    NamesOnlyThere only_there;
    collect_names(kind, oldest.areas, only_there);
    strike_names_held(kind, areas, only_there);
    for (std::size_t number = 1; number <= kept_state_count && !only_there.empty(); ++number) {
        if (number == shift.replaced)
            continue;
        UndoFile other;
        open_state_file(kind, *place.system_folder, number, place.area_file, other);
        if (other.state == UndoFileState::Fit)
            strike_names_held(kind, other.areas, only_there);
    }
    if (!only_there.empty())
        tell_falling(kind, oldest, only_there, falling);
}

void describe_newest_state(const HistoryPlace& place, HistoryReport& report) {
    FileIdentity newest;
    report.has_undo =
        !identify_name(*place.system_folder, state_file_name(*place.kind, 1), newest).failed &&
        judge_state(*place.kind, newest, place.area_file) == UndoFileState::Fit;
    if (!report.has_undo)
        return;
    const std::vector<StateRecord> records = read_state_records(place);
    // The index is a file anyone who may write the folder may change.
    if (const StateRecord* record = record_of(records, newest))
        report.undo_of = shown_text(record->command);
}
