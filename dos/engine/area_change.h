// A change of the area file on DOS: the old areas read whole, in pieces of nearly 64 KiB, into one
// extended memory block where an XMS driver gives one and into a DOS memory block above the
// program otherwise; the new file told position by position as the old area it takes, what that
// changes counted for the summary, and the commit as a sequence of renames
// (dos/engine/stopped_commit.h).
#pragma once

#include "dos/engine/area_commit.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/xms.h"
#include "rules/area_changes.h"
#include "rules/move_mapping.h"

// Where the old records lie: in conventional memory, reached through far_memory.h, or in
// extended memory, reached through the XMS driver's moves.
enum class AreaStore : uint8_t { Conventional, Extended };

// Told of each piece of the file while it lies in conventional memory, before it moves on:
// `count` areas from `first_area` (counted from 0) at `piece`, so that a command can take what
// it needs of every record without fetching the records again.
using PieceSeen = void (*)(void* context, FarAddress piece, uint32_t first_area, uint16_t count);

// The old areas; `marks` holds a byte an area for the change's count, `piece` is a block of
// `piece_size` bytes for the file's pieces. In extended memory the records are followed by
// `spare_per_area` bytes an area that the command may use (from `spare_offset`).
struct FarAreas {
    const AreaKind* kind = nullptr;
    AreaStore store = AreaStore::Conventional;
    uint16_t segment = 0;
    uint16_t extended = 0;
    XmsDriver driver;
    uint32_t spare_offset = 0;
    uint16_t marks = 0;
    uint16_t piece = 0;
    uint16_t piece_size = 0;
    uint32_t count = 0;
    DosHandle file = 0;
    AreaFileStamp as_read;
    // The history index's sum of the old content, taken as its pieces pass.
    uint32_t content_sum = 0;
    PieceSeen piece_seen = nullptr;
    void* piece_context = nullptr;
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

// Opens the area file so that no other program writes it meanwhile; refuses a read-only one as
// the host build refuses one it may not write, and fails where DOS cannot.
void open_for_change(const AreaKind& kind, DosHandle& file);

// Refuses an area file of a size that SORT, MOVE and UNDO cannot take.
void refuse_unfit_size(const AreaKind& kind, uint32_t size);

// Opens the area file so that no other program writes it meanwhile, refuses one SORT and MOVE
// cannot take, and reads its areas; in extended memory with `spare_per_area` bytes an area
// after them for the command.
void read_far_areas(const AreaKind& kind, FarAreas& areas, uint16_t spare_per_area);

// Whether the old area (counted from 0) has a name.
bool is_named(const FarAreas& areas, uint32_t index);

// The record's name, copied into `name` (largest_record_size bytes of room); its length.
size_t copy_name(const FarAreas& areas, uint32_t index, char* name);

// Copies `length` bytes, an even number, between extended memory (`offset` into the areas'
// block) and conventional memory; the driver refusing is an internal error.
enum class Direction : uint8_t { ToExtended, FromExtended };
void move_extended(const FarAreas& areas, uint32_t offset, FarAddress conventional, uint32_t length,
                   Direction direction);

void count_far_changes(const FarAreas& areas, const NewAreaFile& file, ChangeCounts& counts);

// Writes the new file under its private name, commits it, names the old content in the
// history's index as put aside by `command`, and renames it in, the old content becoming state 1.
void commit_new_file(const FarAreas& areas, const NewAreaFile& file, TextView command);
