// HISTORY on DOS: the kept states, newest first, with when and by which command each was put
// aside, how many areas it holds and how many differ from the area file.
#pragma once

#include "rules/area_file.h"

void list_history(const AreaKind& kind);
