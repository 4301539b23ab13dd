// Folding, number reading and the range checks of the command line.
#include "cli/command_line.h"

#include <array>
#include <utility>

namespace {
constexpr std::size_t folded_word_count = 3;
constexpr std::size_t range_word = 2;
constexpr std::size_t upper_word = 3;
constexpr std::size_t destination_word = 4;

constexpr std::string_view lower_before_upper_message = "Lower area less than upper\n";
constexpr std::string_view sort_words_message =
    "Zelmor: SORT needs ALL, or a lower and an upper area number\n";
constexpr std::string_view move_words_message =
    "Zelmor: MOVE needs a lower, an upper and a destination area number\n";
constexpr std::string_view area_zero_message = "Zelmor: area numbers start at 1\n";
} // namespace

std::string fold_to_lower_case(std::string_view word) {
    std::string folded(word);
    for (char& letter : folded) {
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
    }
    return folded;
}

CommandLine read_command_line(int argument_count, const char* const* arguments) {
    CommandLine command;
    for (int index = 1; index < argument_count; ++index)
        command.words.emplace_back(arguments[index]);
    for (std::size_t index = 0; index < command.words.size() && index < folded_word_count; ++index)
        command.words[index] = fold_to_lower_case(command.words[index]);
    return command;
}

std::uint16_t read_area_number(std::string_view word) {
    std::size_t position = 0;
    while (position < word.size() && (word[position] == ' ' || word[position] == '\t'))
        ++position;
    bool negative = false;
    if (position < word.size() && (word[position] == '+' || word[position] == '-')) {
        negative = word[position] == '-';
        ++position;
    }
    // Unsigned arithmetic wraps, which keeps exactly the low 16 bits of any length of digits.
    std::uint16_t value = 0;
    for (; position < word.size() && word[position] >= '0' && word[position] <= '9'; ++position)
        value =
            static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(word[position] - '0'));
    return negative ? static_cast<std::uint16_t>(0u - value) : value;
}

std::optional<Operation> find_operation(std::string_view word) {
    static constexpr std::array<std::pair<std::string_view, Operation>, 3> operations = {{
        {"areas", Operation::Areas},
        {"sort", Operation::Sort},
        {"move", Operation::Move},
    }};
    for (const auto& [name, operation] : operations) {
        if (name == word)
            return operation;
    }
    return std::nullopt;
}

static RangeVerdict refuse(std::string_view message, Channel channel) {
    return {.check = RangeCheck::Refuse, .range = {}, .message = message, .channel = channel};
}

// The words present from word 3 on, read as numbers; an absent word stays unset.
static std::optional<std::uint16_t> number_word(const std::vector<std::string>& words,
                                                std::size_t index) {
    if (index >= words.size())
        return std::nullopt;
    return read_area_number(words[index]);
}

static RangeVerdict check_numbers(Operation operation, const std::vector<std::string>& words) {
    const std::uint16_t lower = read_area_number(words[range_word]);
    const std::optional<std::uint16_t> upper = number_word(words, upper_word);
    const std::optional<std::uint16_t> destination = number_word(words, destination_word);
    const bool rebuilds = operation != Operation::Areas;
    if ((rebuilds && lower == 0) || (operation == Operation::Move && destination == 0))
        return refuse(area_zero_message, Channel::StandardError);
    // A one-area move is still a move; a sort of one area has nothing to do.
    if ((operation != Operation::Move && upper == lower) || destination == lower)
        return {.check = RangeCheck::StopSilently};
    if (upper.has_value() && lower > *upper)
        return refuse(lower_before_upper_message, Channel::StandardOutput);
    return {.check = RangeCheck::Proceed,
            .range = {.lower = lower, .upper = upper.value_or(0), .destination = destination}};
}

RangeVerdict check_range(Operation operation, const std::vector<std::string>& words) {
    const bool has_range_word = words.size() > range_word;
    const bool all = has_range_word && words[range_word] == "all";
    if (operation == Operation::Move && (all || words.size() <= destination_word))
        return refuse(move_words_message, Channel::StandardError);
    if (operation == Operation::Sort && !all && words.size() <= upper_word)
        return refuse(sort_words_message, Channel::StandardError);
    if (!has_range_word)
        return {.check = RangeCheck::Proceed};
    if (all)
        return {.check = RangeCheck::Proceed, .range = {.lower = 1, .upper = last_area_marker}};
    return check_numbers(operation, words);
}
