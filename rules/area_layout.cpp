// Laying out the new area file.
#include "rules/area_layout.h"

void reserve_layout(AreaLayout& layout, std::size_t most_pieces) {
    if (!reserve_items(layout.pieces, most_pieces))
        refuse_for_memory();
}
