// The words a command is made of, for both front ends: the operations, the options, how an
// area number is read and what looks like an option. Every word here is matched folded to
// lower case; the front ends fold.
#pragma once

#include "rules/basic_types.h"

#if ZELMOR_HOSTED
#include <optional>
#include <string_view>
#endif

enum class Operation { Areas, Sort, Move, Check, Undo, History };

struct OperationWord {
    TextView word;
    Operation operation;
};

inline constexpr OperationWord operation_words[] = {
    {"areas", Operation::Areas}, {"sort", Operation::Sort}, {"move", Operation::Move},
    {"check", Operation::Check}, {"undo", Operation::Undo}, {"history", Operation::History},
};

// The options the tool has; each belongs before the area kind.
inline constexpr TextView option_words[] = {"--help", "-h", "/?", "--version", "--dry-run", "-n"};

// Which of option_words ask for the help, and which for the preview.
inline constexpr TextView help_words[] = {"--help", "-h", "/?"};
inline constexpr TextView version_word = "--version";
inline constexpr TextView preview_words[] = {"--dry-run", "-n"};

// True where the folded word is one of `words`.
template <size_t count> constexpr bool is_one_of(TextView folded, const TextView (&words)[count]) {
    for (const TextView word : words) {
        if (word == folded)
            return true;
    }
    return false;
}

// An area number is blanks or tabs, an optional sign, one or more decimal digits, blanks or
// tabs, and nothing else, from 0 to 65535; "-1" stands for the last area and reads as 65535,
// and "-0" is 0. Anything else is no area number, and false: a typo must never become another
// area.
bool read_area_number(TextView word, uint16_t& number);

// An option is a dash and a letter, another dash or "?", or DOS's slash and one letter or "?";
// "-1" is an area number and "-" alone the listing's standard output.
bool looks_like_option(TextView word);

#if ZELMOR_HOSTED
std::optional<uint16_t> read_area_number(std::string_view word);
#endif
