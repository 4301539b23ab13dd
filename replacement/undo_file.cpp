// Finding and judging the work file beside the area file.
//
// Whether the host changed the area file after the command is told by the times the system
// keeps: the command writes the new area file before it gives the old one the work file's name,
// and giving a file a name sets its change time, so an area file modified later than the work
// file last changed was written after the command, by someone else.
#include "replacement/undo_file.h"

#include "platform/report.h"

#include <string>

// From the identity alone, before a byte is read.
static UndoFileState judge(const AreaKind& kind, const FileIdentity& work,
                           const FileIdentity& area_file) {
    if (work.type != FileType::Regular)
        return UndoFileState::NotRegular;
    if (work.size % kind.record_size != 0)
        return UndoFileState::NotWhole;
    if (work.size / kind.record_size > most_areas)
        return UndoFileState::TooMany;
    if (work.owner != running_user() && work.owner != area_file.owner)
        return UndoFileState::Foreign;
    if (same_file(work, area_file))
        return UndoFileState::SecondName;
    return UndoFileState::Fit;
}

// Opened without waiting and never through a link, so that a FIFO or a planted link is judged,
// not followed.
void open_undo_file(const AreaKind& kind, const SystemFolder& system_folder,
                    const FileIdentity& area_file, UndoFile& work) {
    const std::string name(kind.work_file_name);
    work.state = UndoFileState::Missing;
    if (identify_name(system_folder, name, work.identity).failed)
        return;
    work.state = judge(kind, work.identity, area_file);
    if (work.state != UndoFileState::Fit)
        return;
    SystemError error = open_for_reading(system_folder, name, work.file);
    if (!error)
        error = identify_file(work.file, work.identity);
    if (error)
        fail("Error opening " + name, error);
    work.state = judge(kind, work.identity, area_file);
    if (work.state != UndoFileState::Fit)
        return;
    read_areas(kind, work.file, work.identity.size, work.areas);
}

bool undo_file_changed(const AreaKind& kind, const SystemFolder& system_folder,
                       const UndoFile& work) {
    FileIdentity named;
    return identify_name(system_folder, std::string(kind.work_file_name), named).failed ||
           !same_file(named, work.identity) || named.size != work.identity.size ||
           named.modified != work.identity.modified;
}

std::string undo_file_problem(const AreaKind& kind, const UndoFile& work,
                              const FileIdentity& area_file) {
    const std::string work_name(kind.work_file_name);
    const std::string area_name(kind.area_file_name);
    switch (work.state) {
    case UndoFileState::Missing:
        return "there is no " + work_name +
               ", the copy that SORT and MOVE keep of the area file as it was before";
    case UndoFileState::NotRegular:
        return work_name + " is not a regular file";
    case UndoFileState::NotWhole:
        return work_name + " is not a whole number of " + std::to_string(kind.record_size) +
               "-byte records";
    case UndoFileState::TooMany:
        return work_name + " holds more than " + std::to_string(most_areas) + " areas";
    case UndoFileState::Foreign:
        return work_name + " belongs to " + owner_name(work.identity.owner) + ", neither you nor " +
               owner_name(area_file.owner) + ", who owns " + area_name;
    case UndoFileState::SecondName:
        return work_name + " is another name of " + area_name + ", not a copy of it as it was";
    case UndoFileState::Fit:
        break;
    }
    return {};
}

// A system that keeps no change time gives 0, and then nothing can be told.
bool changed_after_command(const FileIdentity& area_file, const UndoFile& work) {
    return work.identity.changed != 0 && area_file.modified > work.identity.changed;
}
