// The CHECK command: reads the area file, and nothing else is done to it, and tells what would
// keep SORT or MOVE from taking it, a line each, naming the area where there is one; and notes
// what else an operator had better know before working on it. AREAS shares its warnings for a
// file SORT and MOVE refuse from its size.
#pragma once

#include "platform/exit_status.h"
#include "rules/area_file.h"

#include <cstdint>
#include <string>
#include <vector>

// Reports on standard output; Success when SORT and MOVE could both take the file, else Failure.
ExitStatus check_areas(const AreaKind& kind);
