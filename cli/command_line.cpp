// Folding, number reading and the checks of the command words, ending in one parsed command.
#include "cli/command_line.h"

#include "cli/usage.h"
#include "rules/area_history.h"
#include "rules/shown_text.h"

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

constexpr std::string_view help_hint = "; see zelmor --help";
constexpr std::string_view lower_before_upper_message = "Lower area less than upper\n";
constexpr std::string_view sort_words_message =
    "SORT needs ALL, or a lower and an upper area number";
constexpr std::string_view move_words_message =
    "MOVE needs a lower, an upper and a destination area number";
constexpr std::string_view area_zero_message = "area numbers start at 1";
constexpr std::string_view area_zero_next_step = "there is no area 0: the first area is area 1";
constexpr std::string_view number_next_step =
    "see zelmor --help for the commands and their numbers";

// The command words as typed, for numbers and for quoting in a refusal, and folded, to be
// matched: "-V" is matched as "-v" but must come back as it was typed.
struct Words {
    std::vector<std::string> typed;
    std::vector<std::string> folded;
};

// The numbers of words 3 to 5, where present.
struct RangeNumbers {
    std::uint16_t lower = 0;
    std::optional<std::uint16_t> upper;
    std::optional<std::uint16_t> destination;
};
} // namespace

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
    static constexpr std::array<std::pair<std::string_view, Operation>, 6> operations = {{
        {"areas", Operation::Areas},
        {"sort", Operation::Sort},
        {"move", Operation::Move},
        {"check", Operation::Check},
        {"undo", Operation::Undo},
        {"history", Operation::History},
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
static ParsedCommand refused_with(std::string message, Channel channel,
                                  std::string next_step = {}) {
    std::string text =
        channel == Channel::StandardError ? tool_message(message) : std::move(message);
    return {.outcome = ParseOutcome::Refuse,
            .console = {.text = std::move(text), .channel = channel, .next_step = next_step}};
}

static std::string quoted(std::string_view word) {
    std::string text(1, '"');
    text += shown_text(word);
    text += '"';
    return text;
}

static ParsedCommand refuse_word(std::string_view what, std::string_view word) {
    return refused_with(std::string(what) + " " + quoted(word) + std::string(help_hint),
                        Channel::StandardError);
}

// An option is a dash and a letter or another dash, or DOS's slash and one letter or "?";
// "-1" is an area number and "-" alone the listing's standard output.
static bool looks_like_option(std::string_view word) {
    const auto is_letter = [](char letter) {
        return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
    };
    if (word.size() >= 2 && word[0] == '-')
        return is_letter(word[1]) || word[1] == '-' || word[1] == '?';
    return word.size() == 2 && word[0] == '/' && (is_letter(word[1]) || word[1] == '?');
}

static bool is_known_option(std::string_view folded) {
    static constexpr std::array<std::string_view, 6> options = {"--help",    "-h",        "/?",
                                                                "--version", "--dry-run", "-n"};
    return std::find(options.begin(), options.end(), folded) != options.end();
}

static bool is_preview_option(std::string_view folded) {
    return folded == "--dry-run" || folded == "-n";
}

// An option where a kind, an operation or a word past the command stands: one the tool has
// belongs at the start; any other is most likely a typo of one.
static std::optional<ParsedCommand> refuse_option(const Words& words, std::size_t index) {
    if (!looks_like_option(words.typed[index]))
        return std::nullopt;
    const std::string& typed = words.typed[index];
    if (is_known_option(fold_to_lower_case(typed)))
        return refused_with(quoted(typed) + " must be the first word" + std::string(help_hint),
                            Channel::StandardError);
    return refused_with("unknown option " + quoted(typed) + std::string(help_hint),
                        Channel::StandardError);
}

static ParsedCommand refuse_extra_word(const Words& words, std::size_t index) {
    if (std::optional<ParsedCommand> refusal = refuse_option(words, index))
        return *std::move(refusal);
    return refuse_word("extra word", words.typed[index]);
}

static ParsedCommand run(const AreaKind& kind, Operation operation, AreaRange range) {
    return {.outcome = ParseOutcome::Run,
            .command = {.kind = &kind, .operation = operation, .range = range}};
}

static Words fold_command_words(const std::vector<std::string>& words) {
    Words both = {.typed = words, .folded = words};
    for (std::size_t index = 0; index < both.folded.size() && index < folded_word_count; ++index)
        both.folded[index] = fold_to_lower_case(both.folded[index]);
    return both;
}

static bool range_is_all(const Words& words) {
    return words.folded.size() > range_word && words.folded[range_word] == "all";
}

// SORT and MOVE need their range words, and no command reads past ALL or past word 5: a word
// there is most likely an option the tool does not have, and must not be ignored.
static std::optional<ParsedCommand> refuse_word_count(const AreaKind& area_kind,
                                                      Operation operation, const Words& words) {
    const std::size_t count = words.typed.size();
    const bool all = range_is_all(words);
    const std::string kind(area_kind.command_name);
    if (operation == Operation::Move && (all || count <= destination_word))
        return refused_with(std::string(move_words_message), Channel::StandardError,
                            "for example, zelmor " + kind +
                                " MOVE 20 23 5 gives areas 20 to 23 the numbers 5 to 8" +
                                std::string(help_hint));
    if (operation == Operation::Sort && !all && count <= upper_word)
        return refused_with(std::string(sort_words_message), Channel::StandardError,
                            "for example, zelmor " + kind + " SORT ALL, or zelmor " + kind +
                                " SORT 5 -1 for areas 5 to the last" + std::string(help_hint));
    const std::size_t word_count = all ? range_word + 1 : destination_word + 1;
    if (count > word_count)
        return refuse_extra_word(words, word_count);
    return std::nullopt;
}

static ParsedCommand refuse_number(std::string_view word) {
    return refused_with(quoted(word) + " is not an area number; area numbers are whole numbers "
                                       "from 1 to 65535, or -1 for the last area",
                        Channel::StandardError, std::string(number_next_step));
}

// The range words are words 3 to 5, those present.
static std::size_t range_word_end(const std::vector<std::string>& words) {
    return std::min(words.size(), destination_word + 1);
}

static std::optional<std::size_t> first_non_number(const std::vector<std::string>& words) {
    for (std::size_t index = range_word; index < range_word_end(words); ++index) {
        if (!read_area_number(words[index]).has_value())
            return index;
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

static std::string areas_from(std::uint16_t lower, std::uint16_t upper) {
    if (upper == lower)
        return "area " + std::to_string(lower);
    return "areas " + std::to_string(lower) + " to " + std::to_string(upper);
}

// Why the command ends at once, on standard error, so that standard output keeps the banner
// alone as it always had; the line is the same with or without a preview, since either way
// nothing was changed.
static ParsedCommand nothing_to_do(Operation operation, const RangeNumbers& numbers) {
    const std::uint16_t upper = numbers.upper.value_or(numbers.lower);
    std::string why;
    if (operation == Operation::Move)
        why = areas_from(numbers.lower, upper) +
              (upper == numbers.lower ? " would move onto itself" : " would move onto themselves");
    else if (upper == numbers.lower)
        why = "a sort of " + areas_from(numbers.lower, upper) + " alone leaves it where it is";
    else
        why = "a SORT whose fifth word is its lower area ends at once";
    return {.outcome = ParseOutcome::NothingToDo,
            .console = {.text = tool_message("nothing to do: " + why + "; nothing was changed"),
                        .channel = Channel::StandardError}};
}

// The host's text names neither number, so the line after it does.
static std::string lower_above_upper_next_step(std::uint16_t lower, std::uint16_t upper) {
    const std::string above = " is above the upper area " + std::to_string(upper);
    if (lower == last_area_marker)
        return "-1 and 65535 stand for the last area only as the upper area; as the lower area "
               "they are area 65535, which" +
               above + "; give the lower area first";
    return "the lower area " + std::to_string(lower) + above + "; give the lower area first";
}

static ParsedCommand check_numbers(const AreaKind& kind, Operation operation,
                                   const RangeNumbers& numbers) {
    const auto [lower, upper, destination] = numbers;
    const bool rebuilds = operation != Operation::Areas;
    if ((rebuilds && lower == 0) || (operation == Operation::Move && destination == 0))
        return refused_with(std::string(area_zero_message), Channel::StandardError,
                            std::string(area_zero_next_step));
    // A one-area move is still a move; a sort of one area has nothing to do.
    if ((operation != Operation::Move && upper == lower) || destination == lower)
        return nothing_to_do(operation, numbers);
    if (upper.has_value() && lower > *upper)
        return refused_with(std::string(lower_before_upper_message), Channel::StandardOutput,
                            lower_above_upper_next_step(lower, *upper));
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

// AREAS - writes the listing, and nothing else, to standard output, and takes no range.
static std::optional<ParsedCommand> list_on_console(const AreaKind& kind, const Words& words) {
    if (words.typed.size() <= range_word || words.typed[range_word] != "-")
        return std::nullopt;
    if (words.typed.size() > range_word + 1)
        return refuse_extra_word(words, range_word + 1);
    ParsedCommand listing = run(kind, Operation::Areas, {});
    listing.command.listing = ListingDestination::StandardOutput;
    listing.banner = Channel::StandardError;
    return listing;
}

// UNDO takes the number of a kept state, or none for state 1.
static ParsedCommand parse_state_number(const AreaKind& kind, const Words& words) {
    if (words.typed.size() <= range_word)
        return run(kind, Operation::Undo, {.lower = 1});
    if (words.typed.size() > range_word + 1)
        return refuse_extra_word(words, range_word + 1);
    if (std::optional<ParsedCommand> refusal = refuse_option(words, range_word))
        return *std::move(refusal);
    const std::optional<std::uint16_t> number = read_area_number(words.typed[range_word]);
    if (!number.has_value() || *number < 1 || *number > kept_state_count)
        return refused_with(quoted(words.typed[range_word]) +
                                " is not the number of a kept state; UNDO takes a state from 1 "
                                "to " +
                                std::to_string(kept_state_count) + ", which zelmor " +
                                std::string(kind.command_name) + " HISTORY lists",
                            Channel::StandardError);
    return run(kind, Operation::Undo, {.lower = *number});
}

static ParsedCommand parse_range(const AreaKind& kind, Operation operation, const Words& words) {
    if (operation == Operation::Undo)
        return parse_state_number(kind, words);
    if (operation == Operation::Check || operation == Operation::History) {
        if (words.typed.size() > range_word)
            return refuse_extra_word(words, range_word);
        return run(kind, operation, {});
    }
    if (operation == Operation::Areas) {
        if (std::optional<ParsedCommand> listing = list_on_console(kind, words))
            return *std::move(listing);
    }
    if (std::optional<ParsedCommand> refusal = refuse_word_count(kind, operation, words))
        return *std::move(refusal);
    if (range_is_all(words))
        return run(kind, operation, {.lower = 1, .upper = last_area_marker});
    if (words.typed.size() <= range_word)
        return run(kind, operation, {});
    if (const std::optional<std::size_t> index = first_non_number(words.typed)) {
        if (std::optional<ParsedCommand> refusal = refuse_option(words, *index))
            return *std::move(refusal);
        return refuse_number(words.typed[*index]);
    }
    ParsedCommand checked = check_numbers(kind, operation, read_range_numbers(words.typed));
    if (operation == Operation::Areas)
        return list_then_check(kind, std::move(checked));
    return checked;
}

static ParsedCommand show_usage(std::string_view after_usage) {
    return {.outcome = ParseOutcome::ShowUsage,
            .console = {.text = "\n" + std::string(usage_text) + std::string(after_usage)}};
}

// Instead of a kind, word 1 may ask for the help or for the version, which the banner gives.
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

static ParsedCommand answer_request(ParseOutcome request, const Words& words) {
    if (words.typed.size() > operation_word)
        return refuse_extra_word(words, operation_word);
    if (request == ParseOutcome::ShowVersion)
        return {.outcome = ParseOutcome::ShowVersion};
    return show_usage("\n" + std::string(help_text));
}

static ParsedCommand parse_operation(const AreaKind& kind, const Words& words) {
    if (words.typed.size() <= operation_word)
        return refused_with("AREAS, SORT, MOVE, CHECK, UNDO or HISTORY must follow the area kind" +
                                std::string(help_hint),
                            Channel::StandardError);
    const std::optional<Operation> operation = find_operation(words.folded[operation_word]);
    if (operation.has_value())
        return parse_range(kind, *operation, words);
    if (std::optional<ParsedCommand> refusal = refuse_option(words, operation_word))
        return *std::move(refusal);
    return refuse_word("unknown operation", words.typed[operation_word]);
}

// The words of a command, the preview's option taken off; help and version only come alone.
static ParsedCommand parse_kind(const Words& words, Preview preview) {
    const std::optional<ParseOutcome> request = find_request(words.folded[kind_word]);
    if (request.has_value() && preview == Preview::Off)
        return answer_request(*request, words);
    const AreaKind* kind = find_area_kind(words.folded[kind_word]);
    if (kind != nullptr)
        return parse_operation(*kind, words);
    if (std::optional<ParsedCommand> refusal = refuse_option(words, kind_word))
        return *std::move(refusal);
    return refuse_word("unknown area kind", words.typed[kind_word]);
}

ParsedCommand parse_command(const std::vector<std::string>& words) {
    if (words.empty())
        return show_usage("");
    if (!is_preview_option(fold_to_lower_case(words[kind_word])))
        return parse_kind(fold_command_words(words), Preview::Off);
    if (words.size() == 1)
        return refused_with(quoted(words[kind_word]) +
                                " needs a command after it, such as zelmor " + words[kind_word] +
                                " MESSAGES SORT ALL" + std::string(help_hint),
                            Channel::StandardError);
    ParsedCommand parsed =
        parse_kind(fold_command_words({words.begin() + 1, words.end()}), Preview::On);
    parsed.command.preview = Preview::On;
    return parsed;
}
