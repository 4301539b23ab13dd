// The command crosses from one part to another as a few numbers in the bytes beside the PSP
// copy: the kind by its place in the rules' table, never by its address.
#include "dos/commands/handed_command.h"

#include "dos/commands/command_parts.h"
#include "platform/dos/dos_report.h"
#include "platform/dos/program_parts.h"

namespace {
struct HandedCommand {
    uint8_t banner;
    uint8_t kind;
    uint8_t operation;
    uint8_t preview;
    uint8_t listing;
    // Keeps the area numbers on even offsets, every byte of the value set.
    uint8_t padding;
    uint16_t lower;
    uint16_t upper;
    uint16_t destination;
};
static_assert(sizeof(HandedCommand) <= handed_room);
} // namespace

static uint8_t kind_index(const AreaKind* kind) {
    const auto kinds = area_kinds();
    uint8_t index = 0;
    while (index < kinds.size() && kinds[index] != kind)
        ++index;
    return index;
}

PartEntry enter_command_part(const DosCommand& command) {
    const HandedCommand handed = {
        .banner = static_cast<uint8_t>(command.banner),
        .kind = kind_index(command.kind),
        .operation = static_cast<uint8_t>(command.operation),
        .preview = static_cast<uint8_t>(command.preview),
        .listing = static_cast<uint8_t>(command.listing),
        .padding = 0,
        .lower = command.range.lower,
        .upper = command.range.upper,
        .destination = command.range.destination,
    };
    return enter_part(static_cast<uint8_t>(part_of(command.operation)), &handed, sizeof handed);
}

void take_handed_command(DosCommand& command) {
    HandedCommand handed;
    read_handed(&handed, sizeof handed);
    const auto kinds = area_kinds();
    if (handed.kind >= kinds.size())
        refuse("internal error: the command handed to this part names no area kind");
    command = {};
    command.outcome = DosOutcome::Run;
    command.banner = static_cast<DosChannel>(handed.banner);
    command.kind = kinds[handed.kind];
    command.operation = static_cast<DosOperation>(handed.operation);
    command.preview = static_cast<Preview>(handed.preview);
    command.listing = static_cast<ListingTarget>(handed.listing);
    command.range = {handed.lower, handed.upper, handed.destination};
}
