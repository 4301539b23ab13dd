// MOVE: gives a block of areas new numbers from a destination on, overwriting what was there and
// leaving the block's old positions, where the block does not cover them again, as empty areas.
#pragma once

#include "rules/area_file.h"

#include <cstdint>

// The front end makes sure that 1 <= lower <= upper and that destination is at least 1 and
// differs from lower. The previous area file is left in the kind's work file; nothing is printed
// on standard output on success, and standard error tells what changed. A move that would
// change nothing, or a preview, writes nothing.
void move_areas(const AreaKind& kind, std::uint16_t lower, std::uint16_t upper,
                std::uint16_t destination, Preview preview);
