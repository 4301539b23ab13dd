// A change's commit on DOS (see dos/engine/stopped_commit.h for the sequence and how a stopped
// one is settled): the kept states move up one, the area file becomes state 1 and the new file,
// whole, committed and closed, becomes the area file.
#pragma once

#include "rules/area_file.h"
#include "rules/area_history.h"

#include <stddef.h>

// The path of kept state `number` (1 for MESSAGES.TMP), beside the area file.
void state_path(const AreaKind& kind, size_t number, char* path);

// Renames the file at `new_path` in; the area file must be closed. The state numbered `vacated`
// leaves the chain: for a change the oldest, for UNDO n state n, whose content the new file
// holds. A failure before the area file's rename removes the new file and leaves the area file
// as it was.
void commit_written_file(const AreaKind& kind, const char* new_path,
                         size_t vacated = kept_state_count);
