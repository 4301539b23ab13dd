// The block move. The area file is read once and checked before anything is written; the new
// layout is described position by position as pieces of the old file, and the replacement
// writes it beside the area file, keeps the old content in the work file and renames the new
// file over the old one.
#include "commands/move_areas.h"

#include "commands/change_report.h"
#include "platform/report.h"
#include "replacement/area_replacement.h"
#include "rules/area_history.h"
#include "rules/command_texts.h"
#include "rules/move_mapping.h"
#include "rules/range_texts.h"

#include <algorithm>
#include <string>

// As SORT's, an upper area of -1 is the last area of the file; a lower past it is refused as a
// lower above the upper.
static void check_block(const AreaKind& kind, Block& block, std::size_t area_count) {
    const bool upper_is_last = block.upper == last_area_marker;
    if (upper_is_last)
        block.upper = area_count;
    if (block.upper > area_count)
        refuse_verbatim(
            Channel::StandardOutput, upper_too_large_message,
            past_the_last_next_step(kind, area_count, "upper", block.upper, RangeReport::Plain));
    if (upper_is_last && block.lower > block.upper)
        refuse_verbatim(Channel::StandardOutput, lower_before_upper_message,
                        written_text(0, [&](TextWriter& writer) {
                            write_lower_past_the_last(writer, kind, area_count, block.lower);
                        }));
    if (block.last_destination() > most_areas)
        refuse(written_text(0,
                            [&](TextWriter& writer) {
                                write_past_the_numbers(writer, block.last_destination());
                            }),
               written_text(0, [&](TextWriter& writer) {
                   write_past_the_numbers_next_step(writer, block.length());
               }));
}

void move_areas(const AreaKind& kind, std::uint16_t lower, std::uint16_t upper,
                std::uint16_t destination, Preview preview) {
    Block block = {.lower = lower, .upper = upper, .destination = destination};
    AreaUpdate update;
    begin_area_update(kind, update);
    check_block(kind, block, update.areas.count);
    AreaLayout layout;
    describe_moved_layout(block, update.areas.count, layout);
    AreaChanges changes;
    HistoryReport history;
    update.command = written_text(0, [&](TextWriter& writer) {
        write_move_command(writer, block.lower, block.upper, block.destination);
    });
    finish_area_update(update, layout, preview, changes, history);
    report_changes(kind, changes, history, preview, move_in_place_reason);
}
