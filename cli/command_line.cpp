// Folding, number reading and the checks of the command words, ending in one parsed command.
#include "cli/command_line.h"

#include "cli/usage.h"
#include "rules/area_history.h"
#include "rules/command_texts.h"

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

std::optional<Operation> find_operation(std::string_view word) {
    for (const auto& [name, operation] : operation_words) {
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

static ParsedCommand refuse_word(std::string_view what, std::string_view word) {
    return refused_with(
        written_text(word.size(),
                     [&](TextWriter& writer) { write_word_refusal(writer, what, word); }),
        Channel::StandardError);
}

static bool is_known_option(std::string_view folded) {
    return is_one_of(folded, option_words);
}

static bool is_preview_option(std::string_view folded) {
    return is_one_of(folded, preview_words);
}

// An option where a kind, an operation or a word past the command stands: one the tool has
// belongs at the start; any other is most likely a typo of one.
static std::optional<ParsedCommand> refuse_option(const Words& words, std::size_t index) {
    if (!looks_like_option(words.typed[index]))
        return std::nullopt;
    const std::string& typed = words.typed[index];
    const OptionKnown known =
        is_known_option(fold_to_lower_case(typed)) ? OptionKnown::Known : OptionKnown::Unknown;
    return refused_with(
        written_text(typed.size(),
                     [&](TextWriter& writer) { write_option_refusal(writer, typed, known); }),
        Channel::StandardError);
}

static ParsedCommand refuse_extra_word(const Words& words, std::size_t index) {
    if (std::optional<ParsedCommand> refusal = refuse_option(words, index))
        return *std::move(refusal);
    return refuse_word(extra_word, words.typed[index]);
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
    const TextView kind = area_kind.command_name;
    if (operation == Operation::Move && (all || count <= destination_word))
        return refused_with(std::string(move_words_message), Channel::StandardError,
                            written_text(kind.size(), [&](TextWriter& writer) {
                                write_move_example(writer, kind);
                            }));
    if (operation == Operation::Sort && !all && count <= upper_word)
        return refused_with(std::string(sort_words_message), Channel::StandardError,
                            written_text(kind.size(), [&](TextWriter& writer) {
                                write_sort_example(writer, kind);
                            }));
    const std::size_t word_count = all ? range_word + 1 : destination_word + 1;
    if (count > word_count)
        return refuse_extra_word(words, word_count);
    return std::nullopt;
}

static ParsedCommand refuse_number(std::string_view word) {
    return refused_with(
        written_text(word.size(), [&](TextWriter& writer) { write_not_a_number(writer, word); }),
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

// Why the command ends at once, on standard error, so that standard output keeps the banner
// alone as it always had; the line is the same with or without a preview, since either way
// nothing was changed.
static ParsedCommand nothing_to_do(Operation operation, const RangeNumbers& numbers) {
    const std::uint16_t upper = numbers.upper.value_or(numbers.lower);
    const std::string why = written_text(0, [&](TextWriter& writer) {
        write_nothing_to_do(writer, operation, numbers.lower, upper);
    });
    return {.outcome = ParseOutcome::NothingToDo,
            .console = {.text = tool_message(why), .channel = Channel::StandardError}};
}

static std::string lower_above_upper_next_step(std::uint16_t lower, std::uint16_t upper) {
    return written_text(
        0, [&](TextWriter& writer) { write_lower_above_upper_next_step(writer, lower, upper); });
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
    const std::string& typed = words.typed[range_word];
    if (!number.has_value() || *number < 1 || *number > kept_state_count)
        return refused_with(written_text(typed.size() + kind.command_name.size(),
                                         [&](TextWriter& writer) {
                                             write_not_a_state(writer, typed, kind.command_name);
                                         }),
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
    if (is_one_of(word, help_words))
        return ParseOutcome::ShowUsage;
    if (word == version_word)
        return ParseOutcome::ShowVersion;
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
        return refused_with(std::string(operation_missing_message) + std::string(help_hint_words),
                            Channel::StandardError);
    const std::optional<Operation> operation = find_operation(words.folded[operation_word]);
    if (operation.has_value())
        return parse_range(kind, *operation, words);
    if (std::optional<ParsedCommand> refusal = refuse_option(words, operation_word))
        return *std::move(refusal);
    return refuse_word(unknown_operation, words.typed[operation_word]);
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
    return refuse_word(unknown_kind, words.typed[kind_word]);
}

ParsedCommand parse_command(const std::vector<std::string>& words) {
    if (words.empty())
        return show_usage("");
    if (!is_preview_option(fold_to_lower_case(words[kind_word])))
        return parse_kind(fold_command_words(words), Preview::Off);
    if (words.size() == 1)
        return refused_with(written_text(words[kind_word].size() * 2,
                                         [&](TextWriter& writer) {
                                             write_preview_alone(writer, words[kind_word]);
                                         }),
                            Channel::StandardError);
    ParsedCommand parsed =
        parse_kind(fold_command_words({words.begin() + 1, words.end()}), Preview::On);
    parsed.command.preview = Preview::On;
    return parsed;
}
