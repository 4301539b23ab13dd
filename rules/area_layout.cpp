// Laying out the new area file.
#include "rules/area_layout.h"

void reserve_layout(AreaLayout& layout, std::size_t most_pieces, FreshMemory fresh) {
    if (!reserve_items(layout.pieces, most_pieces, fresh))
        refuse_for_memory();
}
