// Reading an area file, and replacing it whole without ever losing it: the one place where SORT
// and MOVE touch the host's files. The operations only describe the new file as pieces of the
// old one; everything that keeps the host safe happens here and in the system services.
//
// A replacement holds the area file open and locked for the whole command, so that two runs
// never interleave; writes the new file under a private name beside the file that is replaced
// (through a link, its target), gives it the old owner and mode and flushes it to the disk;
// keeps the old content as the kind's work file for an undo; checks that nobody changed the
// old file meanwhile; and renames the new file over it. The rename is the commit: before it,
// every failure leaves the area file as it was and removes what the run made; after it,
// nothing turns the run into a failure.
#pragma once

#include "areas/area_file.h"
#include "areas/memory_block.h"
#include "platform/system.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The area file as read: its bytes, of which the first `count` whole records are its areas.
struct AreaFileContent {
    FileBytes bytes;
    std::size_t count = 0;
    std::size_t record_size = 0;
};

// Area `index`, counted from 0.
AreaRecord record_at(const AreaFileContent& areas, std::size_t index);

// Reads the area file for a listing: a regular file, reached directly or through a link; the
// bytes of a last record cut short are read but are no area.
void read_area_file(const AreaKind& kind, AreaFileContent& areas);

// An area file held for replacement.
struct AreaUpdate {
    const AreaKind* kind = nullptr;
    AreaFileContent areas;
    // The file that is replaced: the area file, or the file a link at its name leads to.
    std::string target_path;
    SystemFile old_file;
    FileIdentity old_identity;
};

// Refuses the command for a reason the area file gives: "Zelmor: MESSAGES.RA <problem>;
// nothing was changed".
[[noreturn]] void refuse_area_file(const AreaKind& kind, std::string_view problem);

// Opens and locks the area file, refuses one that cannot be replaced (not a regular file,
// read-only, held by another run, not a whole number of areas, more areas than numbers),
// removes what a run that was stopped left behind, and reads the areas.
void begin_area_update(const AreaKind& kind, AreaUpdate& update);

enum class Naming { Kept, Cleared };

// `count` old areas that follow one another from `first` (counted from 0), written with their
// names kept, or each with its name length set to 0.
// Held in 32 bits, which hold every area number: a layout of single areas is large.
struct LayoutPiece {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    Naming naming = Naming::Kept;
};

// The new area file, piece after piece.
struct AreaLayout {
    MemoryBlock<LayoutPiece> pieces;
};

// Makes room for as many pieces as the operation will add at most, so that the layout is laid
// out once rather than grown and copied.
void reserve_layout(AreaLayout& layout, std::size_t most_pieces);

// Adds a piece, joining it to the last one where they make one run.
void add_to_layout(AreaLayout& layout, std::size_t first, std::size_t count, Naming naming);

// Writes the new area file from the layout and puts it in the old one's place, keeping the old
// content as the kind's work file.
void commit_area_update(AreaUpdate& update, const AreaLayout& layout);

// A file written under a private name beside the name it will take, so that an existing file
// there is replaced whole or not at all, and a link or foreign file at its name is never
// written through.
struct FileInProgress {
    SystemFile file;
    std::string path;
    std::string final_path;
    std::string_view write_error_text;
    // How much has been written, which is where the next write goes.
    std::uint64_t written = 0;
};

void start_file(const std::string& final_path, NewFileAccess access,
                std::string_view open_error_text, std::string_view write_error_text,
                FileInProgress& made);

void write_to_file(FileInProgress& made, const void* data, std::size_t size);

// Closes the file, checked, and renames it over its final name.
void finish_file(FileInProgress& made, std::string_view rename_error_text);
