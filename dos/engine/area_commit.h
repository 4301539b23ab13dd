// A change's commit on DOS (see dos/engine/stopped_commit.h for the sequence and how a stopped
// one is settled): the new file, whole, committed and closed, becomes the area file, and only
// then do the kept states move up one, the old content becoming state 1.
#pragma once

#include "platform/dos/dos_calls.h"
#include "rules/area_file.h"
#include "rules/area_history.h"

#include <stddef.h>

// The path of kept state `number` (1 for MESSAGES.TMP), beside the area file.
void state_path(const AreaKind& kind, size_t number, char* path);

// The area file as the run read it: its size and the date and time DOS keeps of its last write.
struct AreaFileStamp {
    uint32_t size = 0;
    uint32_t written = 0;
};

// The stamp of the area file open as `file`, whose size is `size`.
AreaFileStamp stamp_of_area_file(const AreaKind& kind, DosHandle file, uint32_t size);

// Renames the file at `new_path` in; the area file must be closed. The state numbered `vacated`
// leaves the chain: for a change the oldest, removed once the new file stands; for UNDO n state
// n, whose content the new file holds, which is set aside under MESSAGES.U0n before the area
// file's name is freed, so that the gap it leaves is where the move of the states stops and the
// next run knows what a stopped run vacated. A failure before the new file's rename removes it
// and leaves the area file and its states as they were; once the new file stands nothing fails:
// a state that could not be moved is warned of and left to the next run.
void commit_written_file(const AreaKind& kind, const char* new_path,
                         size_t vacated = kept_state_count);

// The same, after refusing, nothing changed, where another program wrote the area file since
// the run read it: DOS without SHARE lets it, though the run opened the file denying others.
void commit_written_file(const AreaKind& kind, const char* new_path, const AreaFileStamp& as_read);

// Steps 4 and 5 of the commit: the kept states moved up as far as they have not, the state UNDO
// n set aside at `set_aside_path` removed (an empty path for none), and the old content at
// `old_path` made state 1. The first failure, which the next run takes up again.
[[nodiscard]] DosError finish_chain(const AreaKind& kind, const char* old_path,
                                    const char* set_aside_path);
