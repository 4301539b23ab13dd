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
};

const SystemFolder& target_folder(const AreaUpdate& update);

// Opens and locks the area file, refuses one that cannot be replaced (not a regular file,
// read-only, held by another program, not a whole number of areas, more areas than numbers, in
// a folder where no file can be made) before reading a byte of it, and reads the areas.
void begin_area_update(const AreaKind& kind, AreaUpdate& update);

// Writes the new area file from the layout and puts it in the old one's place, keeping the old
// content as the kind's work file.
void commit_area_update(AreaUpdate& update, const AreaLayout& layout);

// Tells what the layout changes, then commits it; but a preview, or a layout that would change
// no byte, writes nothing and keeps the work file as it is.
void finish_area_update(AreaUpdate& update, const AreaLayout& layout, Preview preview,
                        AreaChanges& changes);

// What runs that were stopped left beside the area file and the work file, settled as a commit
// would: the old content of a run stopped after its commit becomes the work file.
void settle_leftovers(const AreaUpdate& update);

// UNDO's commit: the area file and the work file exchange names, each file keeping its own
// owner, mode and access list, so that the area file holds the work file's content and the work
// file the area file's. Where the system has no exchange of its own, a new file with the work
// file's content and metadata replaces the area file as commit_area_update would.
void commit_exchange(AreaUpdate& update, UndoFile& work);
