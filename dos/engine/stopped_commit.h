// A change's commit on DOS is a sequence of renames, since DOS's rename replaces no file:
//   1. the new area file is made whole under MESSAGES.ZNW (FILES.ZNW) beside the area file,
//      committed to the disk and closed, and the area file is found as the run read it;
//   2. MESSAGES.RA becomes MESSAGES.ZOL, the old content under a name of the tool's own;
//   3. MESSAGES.ZNW becomes MESSAGES.RA: the change stands from here on;
//   4. the kept states move up one, the oldest removed first, T09 becoming T10 ... MESSAGES.TMP
//      becoming T02;
//   5. MESSAGES.ZOL becomes MESSAGES.TMP, state 1.
// UNDO n, whose new file is a copy of state n, first sets state n aside under MESSAGES.U0n (n
// below 10: UNDO 10 removes the oldest as a change does), a name of the tool's own, between
// steps 1 and 2; the gap it leaves is where step
// 4's move stops, and MESSAGES.U0n is removed just before step 5. A change removes the oldest
// state in step 4. So no other state is touched before the change stands, and the area file's
// name is absent between steps 2 and 3 alone. A run stopped on the way leaves a folder that every
// later run recognises by the names present and settles before its command, without asking:
//   - MESSAGES.ZNW beside the area file and no MESSAGES.ZOL (stopped in step 1): the new file
//     may be partial; it is removed, and the area file keeps its old content;
//   - MESSAGES.ZNW, MESSAGES.ZOL and no area file (stopped after step 2): the new file is whole;
//     it is put in place, and then as below;
//   - MESSAGES.ZOL beside the area file (stopped after step 3): the kept states move up as far
//     as they had not, the move stopping at the first gap, which is where the stopped run got
//     to, and MESSAGES.ZOL becomes state 1.
// MESSAGES.ZNW without the area file or MESSAGES.ZOL is put in place too; MESSAGES.ZOL alone is
// put back as the area file. A MESSAGES.U0n is only ever met beside MESSAGES.ZNW or MESSAGES.ZOL:
// where the change stands (MESSAGES.ZOL beside the area file or MESSAGES.ZNW) it is removed with
// the move of the states, and otherwise it becomes state n again, before MESSAGES.ZNW goes.
#pragma once

#include "rules/area_file.h"

#include <stddef.h>

// MESSAGES.ZNW for MESSAGES.RA: the area file's base name and ZNW.
void new_area_file_name(const AreaKind& kind, char* name, size_t room);

// MESSAGES.ZOL for MESSAGES.RA: where the old content waits to become state 1.
void old_area_file_name(const AreaKind& kind, char* name, size_t room);

// MESSAGES.U03 for state 3, beside the new file at `new_path` (MESSAGES.ZNW): where UNDO 3 sets
// aside the state it puts back.
void set_aside_state_path(const char* new_path, size_t number, char* path);

// Settles what a stopped commit left, as above; a preview only tells what it would do.
void finish_stopped_commit(const AreaKind& kind, Preview preview);
