// MOVE's mapping: which old area, with its name kept or cleared, each position of the new file
// takes when a block of areas is given new numbers.
#pragma once

#include "rules/area_layout.h"
#include "rules/basic_types.h"

// Area numbers are held wider than 16 bits so that the end of the block cannot wrap.
struct Block {
    size_t lower = 0;
    size_t upper = 0;
    size_t destination = 0;

    size_t length() const {
        return upper - lower + 1;
    }
    size_t last_destination() const {
        return destination + length() - 1;
    }
};

// The old area whose bytes a new position takes, and whether its name is cleared.
struct Source {
    size_t area = 0;
    Naming naming = Naming::Kept;
};

// Positions are area numbers, counted from 1, as are the areas of a Source.
Source moved_source(size_t position, const Block& block, size_t old_count);

// How many areas the new file holds: the old ones, or up to the end of a block moved past them.
size_t moved_count(const Block& block, size_t old_count);

#if ZELMOR_HOSTED
// The new file's layout, which counts areas from 0.
void describe_moved_layout(const Block& block, std::size_t old_count, AreaLayout& layout);
#endif
