// The AREAS command: a text listing of the named areas with their numbers.
#pragma once

#include "areas/area_file.h"

// Writes the kind's listing file in the current directory: one "number name" line per named
// area, in area order. Empty areas have no line but keep their number.
void list_areas(const AreaKind& kind);
