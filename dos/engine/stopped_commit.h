// A change's commit on DOS is a sequence of renames, since DOS's rename replaces no file: the
// new area file is made whole under MESSAGES.ZNW (FILES.ZNW) beside the area file, committed to
// the disk and closed; then the kept states move up one; then MESSAGES.RA becomes state 1
// (MESSAGES.TMP) and MESSAGES.ZNW becomes MESSAGES.RA. A run stopped on the way leaves one of
// two folders, which every later run recognises and settles before its command, without asking:
// the area file missing and the new file present (the new file is whole: it is put in place),
// or both present (the new file may be partial: it is removed, and the area file keeps its old
// content).
#pragma once

#include "rules/area_file.h"

#include <stddef.h>

// MESSAGES.ZNW for MESSAGES.RA: the area file's base name and ZNW.
void new_area_file_name(const AreaKind& kind, char* name, size_t room);

// Settles what a stopped commit left, as above; a preview only tells what it would do.
void finish_stopped_commit(const AreaKind& kind, Preview preview);
