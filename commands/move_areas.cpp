// The block move. The area file is read once and checked before anything is written; the new
// layout is described position by position as pieces of the old file, and the replacement
// writes it beside the area file, keeps the old content in the work file and renames the new
// file over the old one.
#include "commands/move_areas.h"

#include "commands/change_report.h"
#include "platform/report.h"
#include "replacement/area_replacement.h"
#include "rules/move_mapping.h"

#include <algorithm>
#include <string>

static void check_block(const Block& block, std::size_t area_count) {
    if (block.upper > area_count)
        refuse_verbatim(Channel::StandardOutput, "Upper too large\n");
    if (block.last_destination() > most_areas)
        refuse("the moved areas would end at area " + std::to_string(block.last_destination()) +
               ", past area " + std::to_string(most_areas) + "; nothing was changed");
}

void move_areas(const AreaKind& kind, std::uint16_t lower, std::uint16_t upper,
                std::uint16_t destination, Preview preview) {
    const Block block = {.lower = lower, .upper = upper, .destination = destination};
    AreaUpdate update;
    begin_area_update(kind, update);
    check_block(block, update.areas.count);
    AreaLayout layout;
    describe_moved_layout(block, update.areas.count, layout);
    AreaChanges changes;
    HistoryReport history;
    update.command = "MOVE " + std::to_string(lower) + " " + std::to_string(upper) + " " +
                     std::to_string(destination);
    finish_area_update(update, layout, preview, changes, history);
    report_changes(kind, changes, history, preview,
                   "each area would get the record it holds already");
}
