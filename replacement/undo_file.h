// The kept states as UNDO, HISTORY, CHECK and the chain's move find them: after a SORT, MOVE or
// UNDO, state 1 (the work file) holds the area file as it was before, and the older states the
// contents before that. A state is looked at without following a link at its name, and judged
// before a byte of it is read, as the area file is: one judge for every command that asks.
#pragma once

#include "platform/system.h"
#include "replacement/area_reader.h"
#include "rules/area_history.h"

#include <cstddef>
#include <string>

// What stands at a state's name, as far as UNDO is concerned.
enum class UndoFileState {
    Missing,
    NotRegular,
    NotWhole,
    TooMany,
    Foreign,
    SecondName,
    MoreNames,
    Fit
};

struct UndoFile {
    std::size_t number = 1;
    std::string name;
    UndoFileState state = UndoFileState::Missing;
    SystemFile file;
    FileIdentity identity;
    // Read only for a state that is fit.
    AreaFileContent areas;
};

// Whether a file of this identity is a state the tool kept, beside an area file of the given
// identity: a regular file of whole records of the kind's size, at most most_areas of them,
// with no other name, that belongs to the area file's owner, the running user or root, and is
// not the area file itself.
UndoFileState judge_state(const AreaKind& kind, const FileIdentity& state,
                          const FileIdentity& area_file);

// What stands at every state's name, judged so.
void read_chain_standing(const AreaKind& kind, const SystemFolder& system_folder,
                         const FileIdentity& area_file, ChainStanding& standing);

// Finds state `number` in the system folder and judges whether UNDO may put it in the place of
// the area file of the given identity. Reads the areas of one that is fit, through the handle
// it was judged by.
void open_state_file(const AreaKind& kind, const SystemFolder& system_folder, std::size_t number,
                     const FileIdentity& area_file, UndoFile& state);

// Why UNDO may not take a state that is not fit, as the message says it.
std::string undo_file_problem(const AreaKind& kind, const UndoFile& state,
                              const FileIdentity& area_file);

// Whether the area file was written after the last command, as far as the system's times tell:
// the last command named state 1 last.
bool changed_after_command(const AreaKind& kind, const SystemFolder& system_folder,
                           const FileIdentity& area_file);

// Whether the state was changed since it was opened: another file at its name, another size or
// modification time.
bool undo_file_changed(const SystemFolder& system_folder, const UndoFile& state);
