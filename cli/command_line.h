// Reading the command words: folding the first three to lower case, reading area numbers the
// way the host's tools always have, and the checks a range must pass before any file is
// touched. All of it is pure, so the entry only prints and dispatches.
#pragma once

#include "areas/area_file.h"
#include "platform/report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CommandLine {
    // The words after the program name; words 1 to 3 are folded to lower case.
    std::vector<std::string> words;
};

CommandLine read_command_line(int argument_count, const char* const* arguments);

// ASCII A to Z become a to z; every other byte stays as it is.
std::string fold_to_lower_case(std::string_view word);

// Leading blanks and tabs, an optional sign, then decimal digits up to the first non-digit; no
// digits read as 0. The value wraps modulo 65536, so "-1" is 65535.
std::uint16_t read_area_number(std::string_view word);

enum class Operation { Areas, Sort, Move };

std::optional<Operation> find_operation(std::string_view word);

struct AreaRange {
    std::uint16_t lower = 0;
    std::uint16_t upper = 0;
    std::optional<std::uint16_t> destination;
};

enum class RangeCheck { Proceed, StopSilently, Refuse };

struct RangeVerdict {
    RangeCheck check = RangeCheck::Proceed;
    AreaRange range;
    // For a refusal: the message, with its line end, and where it goes.
    std::string_view message;
    Channel channel = Channel::StandardOutput;
};

// Reads and checks the range words (word 3 on) for the operation.
RangeVerdict check_range(Operation operation, const std::vector<std::string>& words);
