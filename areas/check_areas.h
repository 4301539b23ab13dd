// The CHECK command: reads the area file, and nothing else is done to it, and tells what would
// keep SORT or MOVE from taking it, a line each, naming the area where there is one; and notes
// what else an operator had better know before working on it. AREAS shares its warnings for a
// file SORT and MOVE refuse from its size.
#pragma once

#include "areas/area_file.h"
#include "platform/exit_status.h"

#include <cstdint>
#include <string>
#include <vector>

// Reports on standard output; Success when SORT and MOVE could both take the file, else Failure.
ExitStatus check_areas(const AreaKind& kind);

// What keeps SORT and MOVE from taking a file of this size, a problem each: a last record cut
// short, more areas than there are numbers. None for a file they can take.
std::vector<std::string> size_problems(const AreaKind& kind, std::uint64_t size);

// The size problems as warnings on standard error, for a command that goes on.
void warn_unfit_size(const AreaKind& kind, std::uint64_t size);
