// Finding and judging the work file beside the area file.
//
// Whether the host changed the area file after the command is told by the times the system
// keeps: the command writes the new area file before it gives the old one the work file's name,
// and giving a file a name sets its change time, so an area file modified later than the work
// file last changed was written after the command, by someone else.
#include "areas/work_file.h"

#include "platform/report.h"

#include <cerrno>
#include <string>

// From the identity alone, before a byte is read.
static WorkFileState judge(const AreaKind& kind, const FileIdentity& work,
                           const FileIdentity& area_file) {
    if (work.type != FileType::Regular)
        return WorkFileState::NotRegular;
    if (work.size % kind.record_size != 0)
        return WorkFileState::NotWhole;
    if (work.size / kind.record_size > most_areas)
        return WorkFileState::TooMany;
    if (work.owner != running_user() && work.owner != area_file.owner)
        return WorkFileState::Foreign;
    if (same_file(work, area_file))
        return WorkFileState::SecondName;
    return WorkFileState::Fit;
}

// Opened without waiting and never through a link, so that a FIFO or a planted link is judged,
// not followed.
void open_work_file(const AreaKind& kind, const SystemFolder& system_folder,
                    const FileIdentity& area_file, WorkFile& work) {
    const std::string name(kind.work_file_name);
    work.state = WorkFileState::Missing;
    if (!identify_name(system_folder, name, work.identity))
        return;
    work.state = judge(kind, work.identity, area_file);
    if (work.state != WorkFileState::Fit)
        return;
    errno = 0;
    if (!open_for_reading(system_folder, name, work.file) ||
        !identify_file(work.file, work.identity))
        fail("Error opening " + name);
    work.state = judge(kind, work.identity, area_file);
    if (work.state != WorkFileState::Fit)
        return;
    read_areas(kind, work.file, work.identity.size, work.areas);
}

bool work_file_changed(const AreaKind& kind, const SystemFolder& system_folder,
                       const WorkFile& work) {
    FileIdentity named;
    return !identify_name(system_folder, std::string(kind.work_file_name), named) ||
           !same_file(named, work.identity) || named.size != work.identity.size ||
           named.modified != work.identity.modified;
}

std::string work_file_problem(const AreaKind& kind, const WorkFile& work,
                              const FileIdentity& area_file) {
    const std::string work_name(kind.work_file_name);
    const std::string area_name(kind.area_file_name);
    switch (work.state) {
    case WorkFileState::Missing:
        return "there is no " + work_name +
               ", the copy that SORT and MOVE keep of the area file as it was before";
    case WorkFileState::NotRegular:
        return work_name + " is not a regular file";
    case WorkFileState::NotWhole:
        return work_name + " is not a whole number of " + std::to_string(kind.record_size) +
               "-byte records";
    case WorkFileState::TooMany:
        return work_name + " holds more than " + std::to_string(most_areas) + " areas";
    case WorkFileState::Foreign:
        return work_name + " belongs to " + owner_name(work.identity.owner) + ", neither you nor " +
               owner_name(area_file.owner) + ", who owns " + area_name;
    case WorkFileState::SecondName:
        return work_name + " is another name of " + area_name + ", not a copy of it as it was";
    case WorkFileState::Fit:
        break;
    }
    return {};
}

// A system that keeps no change time gives 0, and then nothing can be told.
bool changed_after_command(const FileIdentity& area_file, const WorkFile& work) {
    return work.identity.changed != 0 && area_file.modified > work.identity.changed;
}
