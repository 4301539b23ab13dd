// UNDO on DOS: state n put back as the area file, the content it replaces becoming state 1.
#pragma once

#include "rules/area_file.h"

#include <stddef.h>

void undo_areas(const AreaKind& kind, size_t number, Preview preview);
