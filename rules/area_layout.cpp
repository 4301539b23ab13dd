// Laying out the new area file. The pieces are held in memory the host's allocator gives, so
// a freestanding build keeps its layout its own way.
#include "rules/area_layout.h"

#if ZELMOR_HOSTED
void reserve_layout(AreaLayout& layout, std::size_t most_pieces) {
    if (!reserve_items(layout.pieces, most_pieces))
        refuse_for_memory();
}
#endif
