// The SORT command: reorders a range of areas so that their names are in alphabetical order
// without regard to letter case, the range's empty areas last, through a name list sorted by
// the line sorter.
#pragma once

#include "rules/area_file.h"

#include <cstdint>

// Sorts areas lower to upper of the kind's area file and replaces it with the result, unless
// that would change nothing or this is a preview, then tells what changed; an upper of 65535
// stands for the last area. Reports any failure and stops, the area file unchanged.
void sort_areas(const AreaKind& kind, std::uint16_t lower, std::uint16_t upper, Preview preview);
