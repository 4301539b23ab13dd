// What stands at the work file's name (MESSAGES.TMP), where a change keeps the old content as
// state 1: nothing, a state the tool kept (a file of whole records, at most 65,534 areas), or
// something SORT and MOVE will not put the old content over (a folder, a file cut short or of
// too many areas), which they refuse and CHECK tells. DOS keeps no owner and no links, so
// every file of whole records there is taken as a kept state.
#pragma once

#include "platform/dos/dos_calls.h"
#include "rules/area_file.h"
#include "rules/check_texts.h"

enum class WorkState { Missing, Folder, NotRegular, NotWhole, TooMany, Fit };

struct WorkFile {
    WorkState state = WorkState::Missing;
    // Open for reading where the file could be opened; the caller closes it.
    DosHandle file = 0;
    bool open = false;
    uint32_t count = 0;
};

void judge_work_file(const AreaKind& kind, WorkFile& work);
// The same of the file at `path`, which the next run makes the work file.
void judge_work_file_at(const AreaKind& kind, const char* path, WorkFile& work);

// How the problem of a state that is not fit is told.
StateProblem state_problem(WorkState state);

// SORT and MOVE, and their previews, refuse where the work file's name is taken, nothing
// changed, with the host build's words.
void refuse_taken_work_name(const AreaKind& kind);
