// Reading an area number and telling an option from the other words, byte by byte.
#include "rules/command_words.h"

#include "rules/area_file.h"

// Decides from the characters alone whether a typed word is an area number or an option, using
// plain ASCII comparisons that no locale can change.
static size_t skip_blanks(TextView word, size_t position) {
    while (position < word.size() && (word[position] == ' ' || word[position] == '\t'))
        ++position;
    return position;
}

bool read_area_number(TextView word, uint16_t& number) {
    size_t position = skip_blanks(word, 0);
    const bool negative = position < word.size() && word[position] == '-';
    if (position < word.size() && (word[position] == '+' || word[position] == '-'))
        ++position;
    const size_t first_digit = position;
    // Anything past the largest number reads as one more than it, however many digits follow.
    uint32_t value = 0;
    // The cap keeps the sum within 32 bits: 70000 stops at 65536, and further digits leave it
    // there, so it is refused below instead of wrapping to a valid area.
    for (; position < word.size() && word[position] >= '0' && word[position] <= '9'; ++position)
        value = smaller<uint32_t>(value * 10u + static_cast<uint32_t>(word[position] - '0'),
                                  uint32_t{last_area_marker} + 1u);
    // Refuses a bare sign or blank word, and anything after the trailing blanks, such as "1 2".
    if (position == first_digit || skip_blanks(word, position) != word.size())
        return false;
    // "-0" gives 0 and "-1" the marker; "-2" falls through and is refused. `number` is written
    // only on success.
    if (negative && value <= 1) {
        number = value == 0 ? uint16_t{0} : last_area_marker;
        return true;
    }
    if (negative || value > last_area_marker)
        return false;
    number = static_cast<uint16_t>(value);
    return true;
}

static bool is_letter(char letter) {
    return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
}

bool looks_like_option(TextView word) {
    if (word.size() >= 2 && word[0] == '-')
        return is_letter(word[1]) || word[1] == '-' || word[1] == '?';
    // Exactly two characters, so a path such as "/ra" is no option.
    return word.size() == 2 && word[0] == '/' && (is_letter(word[1]) || word[1] == '?');
}

#if ZELMOR_HOSTED
std::optional<uint16_t> read_area_number(std::string_view word) {
    uint16_t number = 0;
    if (!read_area_number(word, number))
        return std::nullopt;
    return number;
}
#endif
