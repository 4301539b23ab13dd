// Folding, number reading and the checks of the command words, ending in one parsed command.
#include "cli/command_line.h"

#include "cli/usage.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {
constexpr std::size_t folded_word_count = 3;
constexpr std::size_t kind_word = 0;
constexpr std::size_t operation_word = 1;
constexpr std::size_t range_word = 2;
constexpr std::size_t upper_word = 3;
constexpr std::size_t destination_word = 4;

constexpr std::string_view usage_hint = "; run Zelmor with no words to see the usage";
constexpr std::string_view lower_before_upper_message = "Lower area less than upper\n";
constexpr std::string_view sort_words_message =
    "SORT needs ALL, or a lower and an upper area number";
constexpr std::string_view move_words_message =
    "MOVE needs a lower, an upper and a destination area number";
constexpr std::string_view area_zero_message = "area numbers start at 1";

// The numbers of words 3 to 5, where present.
struct RangeNumbers {
    std::uint16_t lower = 0;
    std::optional<std::uint16_t> upper;
    std::optional<std::uint16_t> destination;
};
} // namespace

std::string fold_to_lower_case(std::string_view word) {
    std::string folded(word);
    for (char& letter : folded) {
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
    }
    return folded;
}

std::vector<std::string> read_command_line(int argument_count, const char* const* arguments) {
    std::vector<std::string> words;
    for (int index = 1; index < argument_count; ++index)
        words.emplace_back(arguments[index]);
    return words;
}

static std::size_t skip_blanks(std::string_view word, std::size_t position) {
    while (position < word.size() && (word[position] == ' ' || word[position] == '\t'))
        ++position;
    return position;
}

std::optional<std::uint16_t> read_area_number(std::string_view word) {
    std::size_t position = skip_blanks(word, 0);
    const bool negative = position < word.size() && word[position] == '-';
    if (position < word.size() && (word[position] == '+' || word[position] == '-'))
        ++position;
    const std::size_t first_digit = position;
    // Anything past the largest number reads as one more than it, however many digits follow.
    std::uint32_t value = 0;
    for (; position < word.size() && word[position] >= '0' && word[position] <= '9'; ++position)
        value = std::min<std::uint32_t>(value * 10u + static_cast<unsigned>(word[position] - '0'),
                                        std::uint32_t{last_area_marker} + 1u);
    if (position == first_digit || skip_blanks(word, position) != word.size())
        return std::nullopt;
    if (negative && value <= 1)
        return value == 0 ? std::uint16_t{0} : last_area_marker;
    if (negative || value > last_area_marker)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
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

// A refusal of the tool's own goes to standard error as the tool's message; the two range
// refusals go to standard output with their own line end, where operators' scripts written for
// the host's earlier tools look for them.
static ParsedCommand refused_with(std::string message, Channel channel) {
    std::string text =
        channel == Channel::StandardError ? tool_message(message) : std::move(message);
    return {.outcome = ParseOutcome::Refuse,
            .console = {.text = std::move(text), .channel = channel}};
}

static ParsedCommand refuse_word(std::string_view what, std::string_view word) {
    std::string message(what);
    message += " \"";
    message += word;
    message += '"';
    message += usage_hint;
    return refused_with(std::move(message), Channel::StandardError);
}

static ParsedCommand run(const AreaKind& kind, Operation operation, AreaRange range) {
    return {.outcome = ParseOutcome::Run,
            .command = {.kind = &kind, .operation = operation, .range = range}};
}

static std::vector<std::string> fold_command_words(const std::vector<std::string>& words) {
    std::vector<std::string> folded = words;
    for (std::size_t index = 0; index < folded.size() && index < folded_word_count; ++index)
        folded[index] = fold_to_lower_case(folded[index]);
    return folded;
}

static bool range_is_all(const std::vector<std::string>& words) {
    return words.size() > range_word && words[range_word] == "all";
}

// SORT and MOVE need their range words, and no command reads past ALL or past word 5: a word
// there is most likely an option the tool does not have, and must not be ignored.
static std::optional<ParsedCommand> refuse_word_count(Operation operation,
                                                      const std::vector<std::string>& words) {
    const bool all = range_is_all(words);
    if (operation == Operation::Move && (all || words.size() <= destination_word))
        return refused_with(std::string(move_words_message), Channel::StandardError);
    if (operation == Operation::Sort && !all && words.size() <= upper_word)
        return refused_with(std::string(sort_words_message), Channel::StandardError);
    const std::size_t word_count = all ? range_word + 1 : destination_word + 1;
    if (words.size() > word_count)
        return refuse_word("extra word", words[word_count]);
    return std::nullopt;
}

static ParsedCommand refuse_number(std::string_view word) {
    std::string message = "\"";
    message += word;
    message += "\" is not an area number; area numbers are whole numbers from 1 to 65535, or -1 "
               "for the last area";
    return refused_with(std::move(message), Channel::StandardError);
}

// The range words are words 3 to 5, those present.
static std::size_t range_word_end(const std::vector<std::string>& words) {
    return std::min(words.size(), destination_word + 1);
}

static std::optional<std::string_view> first_non_number(const std::vector<std::string>& words) {
    for (std::size_t index = range_word; index < range_word_end(words); ++index) {
        if (!read_area_number(words[index]).has_value())
            return words[index];
    }
    return std::nullopt;
}

// Only for words that first_non_number has let through.
static RangeNumbers read_range_numbers(const std::vector<std::string>& words) {
    std::array<std::optional<std::uint16_t>, 3> numbers{};
    for (std::size_t index = range_word; index < range_word_end(words); ++index)
        numbers[index - range_word] = read_area_number(words[index]);
    return {.lower = numbers[0].value_or(0), .upper = numbers[1], .destination = numbers[2]};
}

static ParsedCommand check_numbers(const AreaKind& kind, Operation operation,
                                   const RangeNumbers& numbers) {
    const auto [lower, upper, destination] = numbers;
    const bool rebuilds = operation != Operation::Areas;
    if ((rebuilds && lower == 0) || (operation == Operation::Move && destination == 0))
        return refused_with(std::string(area_zero_message), Channel::StandardError);
    // A one-area move is still a move; a sort of one area has nothing to do.
    if ((operation != Operation::Move && upper == lower) || destination == lower)
        return {.outcome = ParseOutcome::StopSilently};
    if (upper.has_value() && lower > *upper)
        return refused_with(std::string(lower_before_upper_message), Channel::StandardOutput);
    return run(kind, operation,
               {.lower = lower, .upper = upper.value_or(0), .destination = destination});
}

// The listing comes first whatever the range says; a refusal of the range follows it, and a
// range that needs no work leaves nothing more to do once the listing is written.
static ParsedCommand list_then_check(const AreaKind& kind, ParsedCommand checked) {
    ParsedCommand listing = run(kind, Operation::Areas, checked.command.range);
    if (checked.outcome == ParseOutcome::Refuse)
        listing.command.refusal_after_listing = std::move(checked.console);
    return listing;
}

static ParsedCommand parse_range(const AreaKind& kind, Operation operation,
                                 const std::vector<std::string>& words) {
    if (std::optional<ParsedCommand> refusal = refuse_word_count(operation, words))
        return *std::move(refusal);
    if (range_is_all(words))
        return run(kind, operation, {.lower = 1, .upper = last_area_marker});
    if (words.size() <= range_word)
        return run(kind, operation, {});
    if (const std::optional<std::string_view> word = first_non_number(words))
        return refuse_number(*word);
    ParsedCommand checked = check_numbers(kind, operation, read_range_numbers(words));
    if (operation == Operation::Areas)
        return list_then_check(kind, std::move(checked));
    return checked;
}

static ParsedCommand show_usage() {
    return {.outcome = ParseOutcome::ShowUsage,
            .console = {.text = "\n" + std::string(usage_text)}};
}

// Instead of a kind, word 1 may ask for the usage or for the version, which the banner gives.
static std::optional<ParseOutcome> find_request(std::string_view word) {
    static constexpr std::array<std::pair<std::string_view, ParseOutcome>, 4> requests = {{
        {"--help", ParseOutcome::ShowUsage},
        {"-h", ParseOutcome::ShowUsage},
        {"/?", ParseOutcome::ShowUsage},
        {"--version", ParseOutcome::ShowVersion},
    }};
    for (const auto& [name, request] : requests) {
        if (name == word)
            return request;
    }
    return std::nullopt;
}

static ParsedCommand answer_request(ParseOutcome request, const std::vector<std::string>& words) {
    if (words.size() > operation_word)
        return refuse_word("extra word", words[operation_word]);
    if (request == ParseOutcome::ShowVersion)
        return {.outcome = ParseOutcome::ShowVersion};
    return show_usage();
}

ParsedCommand parse_command(const std::vector<std::string>& words) {
    if (words.empty())
        return show_usage();
    const std::vector<std::string> folded = fold_command_words(words);
    if (const std::optional<ParseOutcome> request = find_request(folded[kind_word]))
        return answer_request(*request, folded);
    const AreaKind* kind = find_area_kind(folded[kind_word]);
    if (kind == nullptr)
        return refuse_word("unknown area kind", folded[kind_word]);
    if (folded.size() <= operation_word) {
        return refused_with("AREAS, SORT or MOVE must follow the area kind" +
                                std::string(usage_hint),
                            Channel::StandardError);
    }
    const std::optional<Operation> operation = find_operation(folded[operation_word]);
    if (!operation.has_value())
        return refuse_word("unknown operation", folded[operation_word]);
    return parse_range(*kind, *operation, folded);
}
