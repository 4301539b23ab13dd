// The summary of a change in the words operators read: what the command changed, or a preview
// would change, in area numbers and names, and how to take it back.
#pragma once

#include "rules/area_changes.h"
#include "rules/area_file.h"

// Tells on standard error, a line a fact, what the command changed and how to take it back; for
// a preview, what it would change. A command that changes nothing gets one line that says so.
void report_changes(const AreaKind& kind, const AreaChanges& changes, Preview preview);
