// Reaching and reading an area file: the system folder RA names, opened once; the area file in
// it, through links only where they can be trusted; and its areas, its size checked before a
// byte of it is read.
#pragma once

#include "platform/system.h"
#include "replacement/file_in_progress.h"
#include "rules/area_file.h"
#include "rules/area_fitness.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Refuses the command for a reason the area file gives: "Zelmor: MESSAGES.RA <problem>;
// nothing was changed".
[[noreturn]] void refuse_area_file(const AreaKind& kind, std::string_view problem);

// As refuse_area_file, with what happened in plain words and what to do on a line of its own.
[[noreturn]] void refuse_area_file(const AreaKind& kind, std::string_view problem,
                                   std::string_view next_step);

// Opens the folder RA names; a missing one, or one that is no folder, is reported as such.
void open_system_folder(const AreaKind& kind, SystemFolder& folder);

// The area file the kind's name leads to in the system folder; refuses a link that cannot be
// trusted and reports one that leads nowhere.
void find_area_file(const AreaKind& kind, const SystemFolder& system_folder, FoundFile& found);

// The folder the found file stands in.
const SystemFolder& folder_of_found(const FoundFile& found, const SystemFolder& searched);

// Opens the area file to read it and refuses anything but a regular file.
void open_area_file(const AreaKind& kind, const SystemFolder& folder, const std::string& name,
                    SystemFile& file, FileIdentity& identity);

// Warns, for a command that goes on, of what keeps SORT and MOVE from taking a file of this size.
void warn_unfit_size(const AreaKind& kind, std::uint64_t size);

// Reads the areas of an open area file of the given size into memory.
void read_areas(const AreaKind& kind, SystemFile& file, std::uint64_t size, AreaFileContent& areas);

// An area file opened to be looked at, never replaced, as CHECK and HISTORY do.
struct LookedAtAreaFile {
    const AreaKind* kind = nullptr;
    SystemFolder system_folder;
    FoundFile found;
    SystemFile file;
    FileIdentity identity;
    // At most as many whole records as there are area numbers, so that a file of any size is
    // looked at in little memory.
    AreaFileContent areas;
};

// Reaches the area file as every command does (RA, trusted links only, a regular file) and reads
// its areas.
void look_at_area_file(const AreaKind& kind, LookedAtAreaFile& looked);
