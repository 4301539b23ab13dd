// MOVE's mapping from a new position to an old area.
#include "rules/move_mapping.h"

Source moved_source(size_t position, const Block& block, size_t old_count) {
    if (position >= block.destination && position <= block.last_destination())
        return {block.lower + (position - block.destination), Naming::Kept};
    const bool left_behind = position >= block.lower && position <= block.upper;
    // Towards the start, the positions left behind keep their own bytes under a cleared name.
    if (left_behind && block.destination < block.lower)
        return {position, Naming::Cleared};
    // Towards the end they carry the bytes of the area before the block, or of the last area
    // when the block starts at area 1: the record last read before the gap is made, whose
    // other bytes the host's own tools, which reuse one record buffer, leave in such a gap, and
    // which the host's programs may read.
    if (left_behind)
        return {block.lower == 1 ? old_count : block.lower - 1, Naming::Cleared};
    // The gap between the old end and a block moved past it is filled with copies of the last
    // area under a cleared name.
    if (position > old_count)
        return {old_count, Naming::Cleared};
    return {position, Naming::Kept};
}

size_t moved_count(const Block& block, size_t old_count) {
    return larger(old_count, block.last_destination());
}

#if ZELMOR_HOSTED
void describe_moved_layout(const Block& block, std::size_t old_count, AreaLayout& layout) {
    const std::size_t new_count = moved_count(block, old_count);
    for (std::size_t position = 1; position <= new_count; ++position) {
        const Source source = moved_source(position, block, old_count);
        add_to_layout(layout, source.area - 1, 1, source.naming);
    }
}
#endif
