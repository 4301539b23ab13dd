// AREAS in the DOS build: the named areas, "number name" a line with CR LF, in the kind's
// listing file in the current folder, or on standard output; the same bytes as the host build.
#pragma once

#include "dos/commands/command_words.h"
#include "rules/area_file.h"

void list_areas(const AreaKind& kind, ListingTarget target, Preview preview);
