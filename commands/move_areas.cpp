// The block move. The area file is read once and checked before anything is written; the new
// layout is described position by position as pieces of the old file, and the replacement
// writes it beside the area file, keeps the old content in the work file and renames the new
// file over the old one.
#include "commands/move_areas.h"

#include "commands/change_report.h"
#include "platform/report.h"
#include "replacement/area_replacement.h"

#include <algorithm>
#include <string>

namespace {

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

} // namespace

static void check_block(const Block& block, std::size_t area_count) {
    if (block.upper > area_count)
        refuse_verbatim(Channel::StandardOutput, "Upper too large\n");
    if (block.last_destination() > most_areas)
        refuse("the moved areas would end at area " + std::to_string(block.last_destination()) +
               ", past area " + std::to_string(most_areas) + "; nothing was changed");
}

static Source source_of(std::size_t position, const Block& block, std::size_t old_count) {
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

// Positions are area numbers, counted from 1; the layout counts areas from 0.
static void describe_new_layout(const Block& block, std::size_t old_count, AreaLayout& layout) {
    const std::size_t new_count = std::max(old_count, block.last_destination());
    for (std::size_t position = 1; position <= new_count; ++position) {
        const Source source = source_of(position, block, old_count);
        add_to_layout(layout, source.area - 1, 1, source.naming);
    }
}

void move_areas(const AreaKind& kind, std::uint16_t lower, std::uint16_t upper,
                std::uint16_t destination, Preview preview) {
    const Block block = {.lower = lower, .upper = upper, .destination = destination};
    AreaUpdate update;
    begin_area_update(kind, update);
    check_block(block, update.areas.count);
    AreaLayout layout;
    describe_new_layout(block, update.areas.count, layout);
    AreaChanges changes;
    finish_area_update(update, layout, preview, changes);
    report_changes(kind, changes, preview);
}
