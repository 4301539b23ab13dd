// The DOS program's reading of its command words into one plain value, with the same words,
// checks and refusals as the host build's: the usage or the version, a refusal, nothing to do,
// or the command to carry out. Nothing here touches a file.
#pragma once

#include "rules/area_file.h"
#include "rules/basic_types.h"
#include "rules/command_words.h"

// The rules' operations, under the name the DOS program has always given them.
using DosOperation = Operation;

// NothingToDo: the words ask for no work; why goes to standard error, with success.
enum class DosOutcome { ShowUsage, ShowHelp, ShowVersion, Refuse, NothingToDo, Run };

enum class DosChannel { StandardOutput, StandardError };

enum class ListingTarget { ListingFile, StandardOutput };

// A text the program prints whole, its line ends written as DOS's.
struct DosText {
    char bytes[400] = {};
    size_t length = 0;
    DosChannel channel = DosChannel::StandardOutput;
};

// Words 3 to 5 as numbers; for UNDO, `lower` is the state to put back.
struct DosRange {
    uint16_t lower = 0;
    uint16_t upper = 0;
    uint16_t destination = 0;
};

struct DosCommand {
    DosOutcome outcome = DosOutcome::NothingToDo;
    // Standard output, unless that carries a listing.
    DosChannel banner = DosChannel::StandardOutput;
    // The refusal, for Refuse, or why there is nothing to do; for AREAS, a refusal of its range
    // that follows the listing.
    DosText refusal;
    // After a refusal, where its text does not say it: what to do, a message of the tool's own
    // on standard error ("Zelmor: " and the line); empty where there is none.
    DosText next_step;
    bool refusal_after_listing = false;
    const AreaKind* kind = nullptr;
    DosOperation operation = DosOperation::Areas;
    Preview preview = Preview::Off;
    ListingTarget listing = ListingTarget::ListingFile;
    DosRange range;
};

// Reads the words after the program's name: --dry-run or -n first, then the kind, the
// operation and the range, the first three folded to be matched and quoted as typed.
void parse_command(const char* const* words, size_t count, DosCommand& command);
