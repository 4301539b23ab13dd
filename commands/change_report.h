// The summary of a change in the words operators read: what the command changed, or a preview
// would change, in area numbers and names, and how to take it back.
#pragma once

#include "replacement/kept_states.h"
#include "rules/area_changes.h"
#include "rules/area_file.h"
#include "rules/report_texts.h"

#include <string>
#include <string_view>
#include <vector>

// Tells on standard error, a line a fact, what the command changed and how to take it back; for
// a preview, what it would change. A command that changes nothing gets one line that says so,
// and why: `unchanged_reason`. The history's part: the state that falls off, and the undo kept.
void report_changes(const AreaKind& kind, const AreaChanges& changes, const HistoryReport& history,
                    Preview preview, std::string_view unchanged_reason);

// In a preview: the old content that stopped runs left, which the command would put in place
// first as the newest state.
void report_left_after_commit(const AreaKind& kind, const std::vector<std::string>& left);
