// The AREAS command: a text listing of the named areas with their numbers.
#pragma once

#include "rules/area_file.h"

// Where the listing goes: the kind's listing file in the current directory, or standard output
// (then nothing else goes there).
enum class ListingDestination { ListingFile, StandardOutput };

// Writes the listing: one "number name" line per named area, in area order. Empty areas have no
// line but keep their number. A file that SORT and MOVE would refuse from its size is listed,
// with a warning. A preview reads the area file through and writes nothing.
void list_areas(const AreaKind& kind, ListingDestination destination, Preview preview);
