// The kind's work file as UNDO and CHECK find it: after a SORT or MOVE, the area file as it was
// before, which an exchange with the area file brings back. It is looked at without following a
// link at its name, and judged before a byte of it is read, as the area file is.
#pragma once

#include "platform/system.h"
#include "replacement/area_reader.h"

#include <string>

// What stands at the work file's name, as far as UNDO is concerned.
enum class UndoFileState { Missing, NotRegular, NotWhole, TooMany, Foreign, SecondName, Fit };

struct UndoFile {
    UndoFileState state = UndoFileState::Missing;
    SystemFile file;
    FileIdentity identity;
    // Read only for a work file that is fit.
    AreaFileContent areas;
};

// Finds the work file in the system folder and judges whether UNDO may put it in the place of
// the area file of the given identity: a regular file of whole records of the kind's size, at
// most most_areas of them, that belongs to the running user or to the area file's owner and is
// not the area file itself under another name. Reads the areas of one that is fit.
void open_undo_file(const AreaKind& kind, const SystemFolder& system_folder,
                    const FileIdentity& area_file, UndoFile& work);

// Why UNDO may not take a work file that is not fit, as the message says it.
std::string undo_file_problem(const AreaKind& kind, const UndoFile& work,
                              const FileIdentity& area_file);

// Whether the area file was written after the command that made the work file, as far as the
// system's times tell.
bool changed_after_command(const FileIdentity& area_file, const UndoFile& work);

// Whether the work file was changed since it was opened: another file at its name, another
// size or modification time.
bool undo_file_changed(const AreaKind& kind, const SystemFolder& system_folder,
                       const UndoFile& work);
