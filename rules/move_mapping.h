// MOVE's mapping: which old area, with its name kept or cleared, each position of the new file
// takes when a block of areas is given new numbers.
#pragma once

#include "rules/area_layout.h"

#include <cstddef>

// Area numbers are held wider than 16 bits so that the end of the block cannot wrap.
struct Block {
    std::size_t lower = 0;
    std::size_t upper = 0;
    std::size_t destination = 0;

    std::size_t length() const {
        return upper - lower + 1;
    }
    std::size_t last_destination() const {
        return destination + length() - 1;
    }
};

// The old area whose bytes a new position takes, and whether its name is cleared.
struct Source {
    std::size_t area = 0;
    Naming naming = Naming::Kept;
};

// The new file's layout: positions are area numbers, counted from 1, the layout counts areas
// from 0.
void describe_moved_layout(const Block& block, std::size_t old_count, AreaLayout& layout);
