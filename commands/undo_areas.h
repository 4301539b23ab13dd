// The UNDO command: takes the last SORT or MOVE back by exchanging the area file and its work
// file, so that running it again takes the undo back in turn.
#pragma once

#include "rules/area_file.h"

// Exchanges the kind's area file and work file through the replacement's lock and checks, and
// says what changed; a preview makes every check and says what would change. Refuses, with
// nothing changed, a missing work file, one that UNDO may not put in the area file's place, and
// an area file that was changed after the command that made the work file.
void undo_areas(const AreaKind& kind, Preview preview);
