// Reading the command words into one plain value: the usage screen or the version, a refusal,
// nothing to do, or the command to carry out. Folding, number reading and every check a command
// must pass before any file is touched happen here, and all of it is pure, so the entry only prints
// and dispatches.
#pragma once

#include "commands/list_areas.h"
#include "platform/report.h"
#include "rules/area_file.h"
#include "rules/command_words.h"
#include "rules/name_order.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::optional<Operation> find_operation(std::string_view word);

// For UNDO, `lower` is the state to put back, 1 when none is given.
struct AreaRange {
    std::uint16_t lower = 0;
    std::uint16_t upper = 0;
    std::optional<std::uint16_t> destination;
};

// A text the entry prints, with its line end, and where it goes.
struct ConsoleText {
    std::string text;
    Channel channel = Channel::StandardOutput;
    // For a refusal: what happened and what to do, a message of the tool's own on standard
    // error after the text, where the text does not say it.
    std::string next_step = {};
};

struct CommandLine {
    const AreaKind* kind = nullptr;
    Operation operation = Operation::Areas;
    // --dry-run or -n before the kind.
    Preview preview = Preview::Off;
    // AREAS - lists on standard output.
    ListingDestination listing = ListingDestination::ListingFile;
    // AREAS is given its range words too, though its listing makes no use of them.
    AreaRange range;
    // AREAS writes its listing before its range is checked, so a range it refuses is reported
    // only once the listing is written.
    std::optional<ConsoleText> refusal_after_listing;
};

// ShowVersion: the banner line says it, so nothing follows it.
enum class ParseOutcome { ShowUsage, ShowVersion, Refuse, NothingToDo, Run };

struct ParsedCommand {
    ParseOutcome outcome = ParseOutcome::NothingToDo;
    // Where the banner goes: standard output, unless that carries a listing.
    Channel banner = Channel::StandardOutput;
    // What follows the banner when no operation runs: the usage screen, the refusal, or why
    // there is nothing to do. A refusal ends the program with a failure status; the other
    // outcomes with success.
    ConsoleText console;
    // The command, for Run.
    CommandLine command;
};

// Reads the words after the program name: --dry-run or -n first, then the kind, the operation
// and the range; the kind, operation and range word are folded to lower case to be matched, and
// quoted in a refusal as they were typed.
ParsedCommand parse_command(const std::vector<std::string>& words);
