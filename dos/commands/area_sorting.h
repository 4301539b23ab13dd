// SORT and MOVE on DOS, as the host build does them, for area files whose records fit in the
// memory DOS gives.
#pragma once

#include "rules/area_file.h"

void sort_areas(const AreaKind& kind, uint16_t lower, uint16_t upper, Preview preview);
void move_areas(const AreaKind& kind, uint16_t lower, uint16_t upper, uint16_t destination,
                Preview preview);
