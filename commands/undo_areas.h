// The UNDO command: puts a kept state back in the area file's place, state 1 (the content
// before the last change) unless another is named. What it replaces becomes state 1 in turn, so
// that running it again takes the undo back, and no state is lost to it.
#pragma once

#include "rules/area_file.h"

#include <cstddef>

// Puts state `number` back through the replacement's lock and checks, and says what changed; a
// preview makes every check and says what would change. Refuses, with nothing changed, a
// missing state, one that is not a state Zelmor kept, and an area file that was changed after
// the last command.
void undo_areas(const AreaKind& kind, std::size_t number, Preview preview);
