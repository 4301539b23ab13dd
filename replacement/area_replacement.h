// Replacing an area file whole without ever losing it: the one place where SORT and MOVE change
// the host's files. The operations only describe the new file as a layout; everything that
// keeps the host safe happens here and in the system services.
//
// A replacement opens the system folder once and reaches every file through it; holds the area
// file (through a trusted link, its target) open and locked for the whole command, so that two
// runs never interleave; writes the new file under a private name beside the file that is
// replaced, with the old owner, mode, access control list and attributes, and flushes it to the
// disk; makes the old content ready, under a private name, to become the kind's work file;
// checks that nobody changed the old file meanwhile; and renames the new file over it. That
// rename is the commit: before it, every failure leaves the area file and the work file as
// they were and removes what the run made; after it, the old content takes the work file's
// name, and nothing turns the run into a failure.
#pragma once

#include "platform/system.h"
#include "replacement/area_reader.h"
#include "replacement/kept_states.h"
#include "replacement/undo_file.h"
#include "rules/area_changes.h"
#include "rules/area_layout.h"

#include <string>

// An area file held for replacement.
struct AreaUpdate {
    const AreaKind* kind = nullptr;
    SystemFolder system_folder;
    // The file that is replaced: the area file, or the file a trusted link at its name leads to.
    FoundFile target;
    SystemFile old_file;
    FileIdentity old_identity;
    AreaFileContent areas;
    // Which old areas are named, where the operation learned it: the summary need not read it.
    NamedAreas named;
    // The command as the history's index names it: "SORT 1 100", "UNDO 3".
    std::string command;
    // For UNDO n, n, set before the update begins; 0 for SORT and MOVE.
    std::size_t state_put_back = 0;
};

// Where the update's files stand, for the history.
HistoryPlace history_place(const AreaUpdate& update);

const SystemFolder& target_folder(const AreaUpdate& update);

// Opens and locks the area file, refuses one that cannot be replaced (not a regular file,
// held by another program, or anything judge_area_file finds: replacement/area_judge.h) on the
// first problem, before reading a byte of it, and reads the areas.
void begin_area_update(const AreaKind& kind, AreaUpdate& update);

// Tells what the layout changes, then commits it; but a preview, or a layout that would change
// no byte, writes nothing and keeps the history as it is. Either way what stopped runs left is
// settled first, except in a preview, which only tells of it.
void finish_area_update(AreaUpdate& update, const AreaLayout& layout, Preview preview,
                        AreaChanges& changes, HistoryReport& history);

// What runs that were stopped left beside the area file and the states, settled: the old
// content of a run stopped after its commit becomes state 1, the chain moved up as that run
// would have moved it; the files of a run stopped before its commit are removed.
void settle_leftovers(const AreaUpdate& update);

// UNDO's commit: a new area file with the state's content, read through the handle it was
// judged by, and the area file's own owner, group, mode and access list, replaces the area
// file as a SORT's does; the content it replaces becomes state 1, and the state put back
// leaves the chain.
void commit_state(AreaUpdate& update, UndoFile& state);
