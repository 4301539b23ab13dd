// Folding, number reading and the checks of the command words, ending in one parsed command, in
// the order and with the words of the host build's front end.
#include "dos/commands/command_words.h"

#include "rules/area_history.h"
#include "rules/command_texts.h"
#include "rules/name_order.h"

namespace {
constexpr size_t folded_word_count = 3;
constexpr size_t kind_word = 0;
constexpr size_t operation_word = 1;
constexpr size_t range_word = 2;
constexpr size_t upper_word = 3;
constexpr size_t destination_word = 4;
// The tail holds 126 bytes, so no word is longer.
constexpr size_t longest_word = 128;

// The words as typed, for numbers and for quoting in a refusal, and the first three folded, to
// be matched: "-V" is matched as "-v" but must come back as it was typed.
struct Words {
    const char* const* typed = nullptr;
    size_t count = 0;
    char folded[folded_word_count][longest_word] = {};
};

} // namespace

static TextView typed_word(const Words& words, size_t index) {
    return words.typed[index];
}

static TextView folded_word(const Words& words, size_t index) {
    return words.folded[index];
}

static void fold_into(TextView word, char* folded) {
    size_t position = 0;
    for (; position < word.size() && position + 1 < longest_word; ++position)
        folded[position] =
            static_cast<char>(fold_letter(static_cast<unsigned char>(word[position])));
    folded[position] = '\0';
}

// One of the rules' writers, after what the text holds.
template <typename Write> static void append_written(DosText& text, Write write) {
    TextWriter writer = {.bytes = text.bytes, .capacity = sizeof text.bytes, .length = text.length};
    write(writer);
    text.length = writer.length;
}

static void append(DosText& text, TextView part) {
    append_written(text, [&](TextWriter& writer) { write_text(writer, part); });
}

// A refusal of the tool's own goes to standard error as "Zelmor: " and the message; the two
// range refusals go to standard output with their own line end, where operators' scripts
// written for the host's earlier tools look for them. The caller appends the message.
static DosText& start_refusal(DosCommand& command, DosChannel channel) {
    command.outcome = DosOutcome::Refuse;
    command.refusal = {};
    command.next_step = {};
    command.refusal.channel = channel;
    if (channel == DosChannel::StandardError)
        append(command.refusal, "Zelmor: ");
    return command.refusal;
}

static void refuse_with(DosCommand& command, TextView message) {
    DosText& text = start_refusal(command, DosChannel::StandardError);
    append(text, message);
    append(text, "\n");
}

// The line of what to do after the refusal just made; the caller appends its words and the
// line end.
static DosText& start_next_step(DosCommand& command) {
    command.next_step = {};
    command.next_step.channel = DosChannel::StandardError;
    append(command.next_step, "Zelmor: ");
    return command.next_step;
}

static void add_next_step(DosCommand& command, TextView words) {
    DosText& text = start_next_step(command);
    append(text, words);
    append(text, "\n");
}

static void refuse_word(DosCommand& command, TextView what, TextView word) {
    DosText& text = start_refusal(command, DosChannel::StandardError);
    append_written(text, [&](TextWriter& writer) { write_word_refusal(writer, what, word); });
    append(text, "\n");
}

static bool is_known_option(TextView word) {
    char folded[longest_word];
    fold_into(word, folded);
    return is_one_of(TextView(folded), option_words);
}

static bool is_preview_option(TextView word) {
    char folded[longest_word];
    fold_into(word, folded);
    return is_one_of(TextView(folded), preview_words);
}

// An option where a kind, an operation or a word past the command stands: one the tool has
// belongs at the start; any other is most likely a typo of one. False where it is no option.
static bool refuse_option(DosCommand& command, const Words& words, size_t index) {
    const TextView typed = typed_word(words, index);
    if (!looks_like_option(typed))
        return false;
    const OptionKnown known = is_known_option(typed) ? OptionKnown::Known : OptionKnown::Unknown;
    DosText& text = start_refusal(command, DosChannel::StandardError);
    append_written(text, [&](TextWriter& writer) { write_option_refusal(writer, typed, known); });
    append(text, "\n");
    return true;
}

static void refuse_extra_word(DosCommand& command, const Words& words, size_t index) {
    if (!refuse_option(command, words, index))
        refuse_word(command, extra_word, typed_word(words, index));
}

static void run(DosCommand& command, const AreaKind& kind, DosOperation operation, DosRange range) {
    command.outcome = DosOutcome::Run;
    command.kind = &kind;
    command.operation = operation;
    command.range = range;
}

static bool range_is_all(const Words& words) {
    return words.count > range_word && folded_word(words, range_word) == "all";
}

// SORT and MOVE need their range words, and no command reads past ALL or past word 5: a word
// there is most likely an option the tool does not have, and must not be ignored. False where
// the count is right.
static bool refuse_word_count(DosCommand& command, const AreaKind& kind, DosOperation operation,
                              const Words& words) {
    const bool all = range_is_all(words);
    if (operation == DosOperation::Move && (all || words.count <= destination_word)) {
        refuse_with(command, move_words_message);
        DosText& text = start_next_step(command);
        append_written(text,
                       [&](TextWriter& writer) { write_move_example(writer, kind.command_name); });
        append(text, "\n");
        return true;
    }
    if (operation == DosOperation::Sort && !all && words.count <= upper_word) {
        refuse_with(command, sort_words_message);
        DosText& text = start_next_step(command);
        append_written(text,
                       [&](TextWriter& writer) { write_sort_example(writer, kind.command_name); });
        append(text, "\n");
        return true;
    }
    const size_t word_count = all ? range_word + 1 : destination_word + 1;
    if (words.count <= word_count)
        return false;
    refuse_extra_word(command, words, word_count);
    return true;
}

// The range words are words 3 to 5, those present.
static size_t range_word_end(const Words& words) {
    return smaller<size_t>(words.count, destination_word + 1);
}

// Refuses the first range word that is no area number; false where all are numbers.
static bool refuse_non_number(DosCommand& command, const Words& words) {
    for (size_t index = range_word; index < range_word_end(words); ++index) {
        uint16_t number = 0;
        if (read_area_number(typed_word(words, index), number))
            continue;
        if (refuse_option(command, words, index))
            return true;
        DosText& text = start_refusal(command, DosChannel::StandardError);
        append_written(text, [&](TextWriter& writer) {
            write_not_a_number(writer, typed_word(words, index));
        });
        append(text, "\n");
        add_next_step(command, number_next_step);
        return true;
    }
    return false;
}

// The numbers of words 3 to 5, where present; only for words refuse_non_number let through.
struct RangeNumbers {
    uint16_t lower = 0;
    bool has_upper = false;
    uint16_t upper = 0;
    bool has_destination = false;
    uint16_t destination = 0;
};

static RangeNumbers read_range_numbers(const Words& words) {
    RangeNumbers numbers;
    if (words.count > range_word)
        (void)read_area_number(typed_word(words, range_word), numbers.lower);
    numbers.has_upper =
        words.count > upper_word && read_area_number(typed_word(words, upper_word), numbers.upper);
    numbers.has_destination =
        words.count > destination_word &&
        read_area_number(typed_word(words, destination_word), numbers.destination);
    return numbers;
}

// Why the command ends at once, on standard error, so that standard output keeps the banner
// alone; the line is the same with or without a preview, since either way nothing was changed.
static void nothing_to_do(DosCommand& command, DosOperation operation,
                          const RangeNumbers& numbers) {
    const uint16_t upper = numbers.has_upper ? numbers.upper : numbers.lower;
    DosText& text = start_refusal(command, DosChannel::StandardError);
    command.outcome = DosOutcome::NothingToDo;
    append_written(text, [&](TextWriter& writer) {
        write_nothing_to_do(writer, operation, numbers.lower, upper);
    });
    append(text, "\n");
}

static void lower_above_upper_next_step(DosCommand& command, uint16_t lower, uint16_t upper) {
    DosText& text = start_next_step(command);
    append_written(
        text, [&](TextWriter& writer) { write_lower_above_upper_next_step(writer, lower, upper); });
    append(text, "\n");
}

static void check_numbers(DosCommand& command, const AreaKind& kind, DosOperation operation,
                          const RangeNumbers& numbers) {
    const bool rebuilds = operation != DosOperation::Areas;
    const bool destination_zero = numbers.has_destination && numbers.destination == 0;
    if ((rebuilds && numbers.lower == 0) || (operation == DosOperation::Move && destination_zero)) {
        refuse_with(command, area_zero_message);
        return add_next_step(command, area_zero_next_step);
    }
    // A one-area move is still a move; a sort of one area has nothing to do.
    const bool one_area = numbers.has_upper && numbers.upper == numbers.lower;
    if ((operation != DosOperation::Move && one_area) ||
        (numbers.has_destination && numbers.destination == numbers.lower))
        return nothing_to_do(command, operation, numbers);
    if (numbers.has_upper && numbers.lower > numbers.upper) {
        append(start_refusal(command, DosChannel::StandardOutput), lower_before_upper_message);
        return lower_above_upper_next_step(command, numbers.lower, numbers.upper);
    }
    run(command, kind, operation, {numbers.lower, numbers.upper, numbers.destination});
}

// The listing comes first whatever the range says; a refusal of the range follows it, and a
// range that needs no work leaves nothing more to do once the listing is written.
static void list_then_check(DosCommand& command, const AreaKind& kind, const Words& words) {
    check_numbers(command, kind, DosOperation::Areas, read_range_numbers(words));
    command.refusal_after_listing = command.outcome == DosOutcome::Refuse;
    run(command, kind, DosOperation::Areas, command.range);
}

// AREAS - writes the listing, and nothing else, to standard output, and takes no range. False
// where the words ask for the listing file.
static bool list_on_console(DosCommand& command, const AreaKind& kind, const Words& words) {
    if (words.count <= range_word || typed_word(words, range_word) != "-")
        return false;
    if (words.count > range_word + 1) {
        refuse_extra_word(command, words, range_word + 1);
        return true;
    }
    run(command, kind, DosOperation::Areas, {});
    command.listing = ListingTarget::StandardOutput;
    command.banner = DosChannel::StandardError;
    return true;
}

// UNDO takes the number of a kept state, or none for state 1.
static void parse_state_number(DosCommand& command, const AreaKind& kind, const Words& words) {
    if (words.count <= range_word)
        return run(command, kind, DosOperation::Undo, {1, 0, 0});
    if (words.count > range_word + 1)
        return refuse_extra_word(command, words, range_word + 1);
    if (refuse_option(command, words, range_word))
        return;
    uint16_t number = 0;
    const TextView typed = typed_word(words, range_word);
    if (read_area_number(typed, number) && number >= 1 && number <= kept_state_count)
        return run(command, kind, DosOperation::Undo, {number, 0, 0});
    DosText& text = start_refusal(command, DosChannel::StandardError);
    append_written(
        text, [&](TextWriter& writer) { write_not_a_state(writer, typed, kind.command_name); });
    append(text, "\n");
}

static void parse_range(DosCommand& command, const AreaKind& kind, DosOperation operation,
                        const Words& words) {
    if (operation == DosOperation::Undo)
        return parse_state_number(command, kind, words);
    if (operation == DosOperation::Check || operation == DosOperation::History) {
        if (words.count > range_word)
            return refuse_extra_word(command, words, range_word);
        return run(command, kind, operation, {});
    }
    if (operation == DosOperation::Areas && list_on_console(command, kind, words))
        return;
    if (refuse_word_count(command, kind, operation, words))
        return;
    if (range_is_all(words))
        return run(command, kind, operation, {1, last_area_marker, 0});
    if (words.count <= range_word)
        return run(command, kind, operation, {});
    if (refuse_non_number(command, words))
        return;
    if (operation == DosOperation::Areas)
        return list_then_check(command, kind, words);
    check_numbers(command, kind, operation, read_range_numbers(words));
}

static void parse_operation(DosCommand& command, const AreaKind& kind, const Words& words) {
    if (words.count <= operation_word) {
        DosText& text = start_refusal(command, DosChannel::StandardError);
        append(text, operation_missing_message);
        append(text, help_hint_words);
        append(text, "\n");
        return;
    }
    for (const OperationWord& named : operation_words) {
        if (named.word == folded_word(words, operation_word))
            return parse_range(command, kind, named.operation, words);
    }
    if (!refuse_option(command, words, operation_word))
        refuse_word(command, unknown_operation, typed_word(words, operation_word));
}

// Instead of a kind, word 1 may ask for the help or for the version, which the banner gives.
// False where it asks for neither.
static bool answer_request(DosCommand& command, const Words& words) {
    const TextView word = folded_word(words, kind_word);
    const bool help = is_one_of(word, help_words);
    if (!help && word != version_word)
        return false;
    if (words.count > operation_word)
        refuse_extra_word(command, words, operation_word);
    else
        command.outcome = help ? DosOutcome::ShowHelp : DosOutcome::ShowVersion;
    return true;
}

// The words of a command, the preview's option taken off; help and version only come alone.
static void parse_kind(DosCommand& command, const Words& words) {
    if (command.preview == Preview::Off && answer_request(command, words))
        return;
    const AreaKind* kind = find_area_kind(folded_word(words, kind_word));
    if (kind != nullptr)
        return parse_operation(command, *kind, words);
    if (!refuse_option(command, words, kind_word))
        refuse_word(command, unknown_kind, typed_word(words, kind_word));
}

static void fold_command_words(const char* const* typed, size_t count, Words& words) {
    words.typed = typed;
    words.count = count;
    for (size_t index = 0; index < count && index < folded_word_count; ++index)
        fold_into(typed[index], words.folded[index]);
}

void parse_command(const char* const* words, size_t count, DosCommand& command) {
    command = {};
    if (count == 0) {
        command.outcome = DosOutcome::ShowUsage;
        return;
    }
    Words folded;
    if (!is_preview_option(words[kind_word])) {
        fold_command_words(words, count, folded);
        return parse_kind(command, folded);
    }
    if (count == 1) {
        DosText& text = start_refusal(command, DosChannel::StandardError);
        append_written(text,
                       [&](TextWriter& writer) { write_preview_alone(writer, words[kind_word]); });
        append(text, "\n");
        return;
    }
    command.preview = Preview::On;
    fold_command_words(words + 1, count - 1, folded);
    parse_kind(command, folded);
}
