// The new area file as the commands describe it: pieces of the old file, each a run of old
// areas with their names kept or cleared.
#pragma once

#include "rules/area_file.h"
#include "rules/basic_types.h"

#if ZELMOR_HOSTED
#include "platform/report.h"
#include "rules/memory_block.h"
#endif

enum class Naming { Kept, Cleared };

// `count` old areas that follow one another from `first` (counted from 0), written with their
// names kept, or each with its name length set to 0.
// Held in 32 bits, which hold every area number: a layout of single areas is large.
struct LayoutPiece {
    uint32_t first = 0;
    uint32_t count = 0;
    Naming naming = Naming::Kept;
};

// The pieces of a layout, in the new file's order.
using LayoutPieces = ItemView<const LayoutPiece>;

// Joins a run of old areas to the piece before it where they make one run; false where the run
// needs a piece of its own. Area files hold at most most_areas records, so every number fits
// the piece's fields.
inline bool extend_piece(LayoutPiece& last, size_t first, size_t count, Naming naming) {
    const bool continues = last.naming == naming && last.first + last.count == first;
    if (continues)
        last.count += static_cast<uint32_t>(count);
    return continues;
}

#if ZELMOR_HOSTED

// The new area file, piece after piece.
struct AreaLayout {
    MemoryBlock<LayoutPiece> pieces;
};

inline LayoutPieces pieces_of(const AreaLayout& layout) {
    return {layout.pieces.items, layout.pieces.count};
}

// Makes room for as many pieces as the operation will add at most, so that the layout is laid
// out once rather than grown and copied.
void reserve_layout(AreaLayout& layout, std::size_t most_pieces);

// Adds a piece, joining it to the last one where they make one run. Made where it is asked,
// since a sort asks it for every area.
inline void add_to_layout(AreaLayout& layout, std::size_t first, std::size_t count, Naming naming) {
    if (count == 0)
        return;
    MemoryBlock<LayoutPiece>& pieces = layout.pieces;
    if (pieces.count > 0 && extend_piece(pieces.items[pieces.count - 1], first, count, naming))
        return;
    const LayoutPiece piece = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count),
                               naming};
    if (!append_item(pieces, piece))
        refuse_for_memory();
}

#endif
