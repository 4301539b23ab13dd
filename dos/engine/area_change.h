// A change of the area file on DOS: the old areas read whole into a DOS memory block above the
// program, the new file told position by position as the old area it takes, what that changes
// counted for the summary, and the commit as a sequence of renames (dos/engine/stopped_commit.h).
#pragma once

#include "dos/engine/area_commit.h"
#include "platform/dos/dos_calls.h"
#include "rules/area_changes.h"
#include "rules/move_mapping.h"

// The old areas in far memory; `marks` holds a byte an area for the change's count.
struct FarAreas {
    const AreaKind* kind = nullptr;
    uint16_t segment = 0;
    uint16_t marks = 0;
    uint32_t count = 0;
    DosHandle file = 0;
    AreaFileStamp as_read;
};

// The old area a position of the new file takes, positions and areas counted from 1.
using SourceOf = Source (*)(const void* context, uint32_t position);

struct NewAreaFile {
    uint32_t count = 0;
    SourceOf source_of = nullptr;
    const void* context = nullptr;
};

// A block of DOS memory or the tool's memory refusal, nothing changed.
uint16_t far_block(uint32_t bytes);

// Opens the area file so that no other program writes it meanwhile; fails where DOS cannot.
void open_for_change(const AreaKind& kind, DosHandle& file);

// Refuses an area file of a size that SORT, MOVE and UNDO cannot take.
void refuse_unfit_size(const AreaKind& kind, uint32_t size);

// Opens the area file so that no other program writes it meanwhile, refuses one SORT and MOVE
// cannot take, and reads its areas.
void read_far_areas(const AreaKind& kind, FarAreas& areas);

FarAddress record_address(const FarAreas& areas, uint32_t index);

// The record's name, copied into `name` (219 bytes at most); its length.
size_t copy_name(const FarAreas& areas, uint32_t index, char* name);

void count_far_changes(const FarAreas& areas, const NewAreaFile& file, ChangeCounts& counts);

// Writes the new file under its private name, commits it, names the old content in the
// history's index as put aside by `command`, and renames it in, the old content becoming state 1.
void commit_new_file(const FarAreas& areas, const NewAreaFile& file, TextView command);
