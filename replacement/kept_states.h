// The history beside the area file: after a commit, the chain of kept states moved up and the
// old content made state 1; a run stopped after its commit finished by the next run that holds
// the lock; what the oldest state alone holds, told before it falls off; and the index of when
// and by which command each state was put aside. Once the commit is made nothing here turns the
// run into a failure: what cannot be done is a warning.
#pragma once

#include "platform/system.h"
#include "replacement/undo_file.h"
#include "rules/area_changes.h"
#include "rules/area_history.h"

#include <cstddef>
#include <string>
#include <vector>

// Where a run's files stand: the system folder with the states, and the folder and name of the
// file the area file's name leads to, beside which the new file is made.
struct HistoryPlace {
    const AreaKind* kind = nullptr;
    const SystemFolder* system_folder = nullptr;
    const SystemFolder* target_folder = nullptr;
    std::string target_name;
    // The area file as the run holds it, by which states are judged.
    FileIdentity area_file;
    // For UNDO n, n: the state the run puts back, which it judges itself; 0 for other runs.
    std::size_t state_put_back = 0;
};

// Before the commit: the index tells that the old content, under its private name, is put aside
// now by `command`. Its identity is what it keeps through the renames to come, so a run stopped
// after its commit is finished with its history known. What cannot be written is a warning.
void record_old_content(const HistoryPlace& place, const std::string& undo_name,
                        const std::string& command, std::uint64_t digest);

// After the commit: the chain moved up as the plan for `vacated` says, and the old content under
// its private name made state 1. The last rename is synced, which makes every rename before it
// durable too.
void keep_old_content(const HistoryPlace& place, const std::string& undo_name, std::size_t vacated);

// What a run finds under the old content's private pattern, by whether the new file of the same
// salt still stands: the run stopped before its commit, or after it.
enum class LeftUndo { BeforeCommit, AfterCommit };

LeftUndo judge_left_undo(const HistoryPlace& place, const std::string& undo_name);

// Left undos that a run stopped after its commit left, the next run's to finish.
std::vector<std::string> undos_left_after_commit(const HistoryPlace& place);

// The named areas of the state that a change would push off the end of the chain, which
// neither the area file nor another state holds; none when no state falls off.
struct FallingState {
    std::string name;
    std::size_t only_there = 0;
    std::vector<NamedArea> first;
};

void find_falling_state(const HistoryPlace& place, const AreaFileContent& areas,
                        FallingState& falling);

// What a command's report tells of the history: the undo it keeps or would keep, the state that
// falls off, and, in a preview, the old content of stopped runs that the command would put in
// place first.
struct HistoryReport {
    bool has_undo = false;
    // The command whose undo state 1 is, where the index tells.
    std::string undo_of;
    FallingState falling;
    std::vector<std::string> left_after_commit;
};

// The undo that stands now, as the report of a command that changes nothing names it.
void describe_newest_state(const HistoryPlace& place, HistoryReport& report);

// The index's records, as far as it can be read: none where it cannot.
std::vector<StateRecord> read_state_records(const HistoryPlace& place);

// The record of the state with this identity, or null.
const StateRecord* record_of(const std::vector<StateRecord>& records, const FileIdentity& state);
