// Number reading, word folding and the parse of the command words, as tables of cases: one for
// every way the words end the run before any operation, with what the console shows and the
// exit status, and one for the commands they name.
#include "cli/command_line.h"
#include "platform/system.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

namespace {

// One word and the value read_area_number must give for it. An empty expected means the word is
// refused, which keeps a refusal apart from an area number of 0.
struct NumberCase {
    const char* word;
    std::optional<std::uint16_t> expected;
};

// The rows fix the accepted shape: spaces and tabs may stand before and after, then comes at most
// one sign with digits directly behind it. A newline or a vertical tab is not skipped, so "5\n"
// and "\v5" are refused. Zero reads as a number here; refusing it is left to the range checks of
// SORT and MOVE in parse_command.
TEST(ReadAreaNumber, ReadsWholeNumbersAndNothingElse) {
    const std::optional<std::uint16_t> none;
    const NumberCase cases[] = {
        {"12", 12},
        {"0", 0},
        {"65535", 65535},
        {" +7", 7},
        {"\t 3", 3},
        {" 4 \t", 4},
        {"+0", 0},
        {"000000000000000000012", 12},
        // -1 is the last area and -0 is 0; no other negative number is an area number.
        {"-1", 65535},
        {"\t-1\t", 65535},
        {"-000001", 65535},
        {"-0", 0},
        {"-2", none},
        {" -2", none},
        {"-65535", none},
        // Past the largest area number, however far: nothing wraps round to a smaller one.
        {"65536", none},
        {"65537", none},
        {"70000", none},
        {"4294967297", none},
        {"99999999999999999999", none},
        // Typos and other notations.
        {"2O", none},
        {"1e3", none},
        {"0x10", none},
        {"1.0", none},
        {"12abc", none},
        {"abc", none},
        {"1 2", none},
        {"1-", none},
        {"- 1", none},
        {"+-3", none},
        {"+", none},
        {"-", none},
        {"", none},
        {" ", none},
        {"5\n", none},
        {"\v5", none},
        // Digits of other scripts look like ours but are not ours.
        {"\uFF15", none},
        {"2\uFF15", none},
        {"\u0665", none},
        {"\u00B2", none},
    };
    // EXPECT rather than ASSERT lets the rows after a failing one still run. The word is printed
    // in quotes so that a row made of blanks, or of nothing, can be told from the others in the
    // failure text.
    for (const NumberCase& row : cases)
        EXPECT_EQ(read_area_number(row.word), row.expected) << "word \"" << row.word << '"';
}

// Folding is what lets command words be typed in any case, while refusals still quote the word as
// it was typed. A fold that reached past A to Z would make different words compare equal.
TEST(FoldToLowerCase, FoldsOnlyAsciiCapitals) {
    EXPECT_EQ(fold_to_lower_case("MeSSages"), "messages");
    // The neighbours of the letter ranges catch a bound that is off by one. In ASCII @ comes just
    // before A and [ just after Z, and adding the case distance of 32 would turn them into ` and
    // {, so they have to come back unchanged.
    EXPECT_EQ(fold_to_lower_case("A-Z@[`{"), "a-z@[`{");
    // In Latin-1 these two bytes are capital letters, with small forms at E4 and F6. Keeping them
    // as they are means the result does not depend on a locale or on how the bytes are encoded.
    EXPECT_EQ(fold_to_lower_case("\xC4\xD6"), "\xC4\xD6");
}

TEST(ReadCommandWords, TakesTheWordsAfterTheProgramNameAsGiven) {
    // Laid out like the arguments of main, with the program name first. The empty word in the
    // middle checks that an empty argument keeps its place instead of being dropped, which would
    // shift the words after it.
    const char* const arguments[] = {"zelmor", "FILES", "Sort", "", "UPPER"};
    // A count of 5 gives four words, since the program name is counted but not returned. Case is
    // kept too: folding here would make it impossible for later refusals to quote a word as typed.
    EXPECT_EQ(read_command_words(5, arguments),
              (std::vector<std::string>{"FILES", "Sort", "", "UPPER"}));
    // The count sets the end, not the array: four more entries follow the program name here, and
    // none of them may be read.
    EXPECT_EQ(read_command_words(1, arguments), std::vector<std::string>{});
}

// The usage and the help show commands to be typed, so they spell the command as it is typed;
// only the banner names the tool.
TEST(Usage, SpellsTheCommandAsItIsTyped) {
    // Both texts are joined so that one search covers them; a capitalised name in either fails the
    // first check below.
    const std::string texts = std::string(usage_text) + std::string(help_text);
    EXPECT_EQ(texts.find("Zelmor"), std::string::npos);
    // The closing newline is part of the search, so the example has to be the end of its line with
    // nothing after ALL.
    EXPECT_NE(texts.find("Syntax: zelmor MESSAGES SORT ALL\n"), std::string::npos);
    EXPECT_NE(texts.find("zelmor --dry-run"), std::string::npos);
    // The blank after the name is checked as well, so a longer word that merely begins with the
    // name does not pass.
    EXPECT_TRUE(std::string(banner_line).starts_with("Zelmor "));
}

// One set of words that must not lead to a run. The words exclude the program name, output and
// error hold the full text of each channel with the banner counted in output, and status is the
// exit status.
struct StopCase {
    std::vector<std::string> words;
    std::string output;
    std::string error;
    int status;
};

// The entry prints the banner, then the parse's text on its channel, and a refusal fails.
void expect_stop(const StopCase& row) {
    // The checks below work on the returned value and build the console text from it, so no
    // process is started and no stream has to be captured.
    const ParsedCommand parsed = parse_command(row.words);
    // ASSERT leaves this function at once, since the console text is not what a parse that runs is
    // judged by. The caller's loop still goes on to its next row.
    ASSERT_NE(parsed.outcome, ParseOutcome::Run) << described(row.words);
    // A parse carries one text and one channel. The two comparisons below put that text on its
    // channel and require the other to hold nothing more, so a right text on the wrong channel
    // fails both.
    const bool on_output = parsed.console.channel == Channel::StandardOutput;
    EXPECT_EQ(banner + (on_output ? parsed.console.text : ""), row.output) << described(row.words);
    EXPECT_EQ(on_output ? "" : parsed.console.text, row.error) << described(row.words);
    // The status follows the outcome, not the channel. A sort of area 5 alone writes to standard
    // error and still ends with 0, while a lower area above the upper writes to standard output
    // and ends with 1.
    EXPECT_EQ(parsed.outcome == ParseOutcome::Refuse ? 1 : 0, row.status) << described(row.words);
}

TEST(ParseCommand, WordsThatEndTheRunBeforeAnyOperation) {
    // Expected when SORT has fewer than two range words and the one it has is not ALL. The word
    // "all " with a trailing blank is not ALL, so it gets this text too.
    const std::string sort_words = "Zelmor: SORT needs ALL, or a lower and an upper area number\n";
    // MOVE has no ALL form. With "all", "2", "3" the count would be right, yet this text is
    // expected rather than the one for a word that is not a number.
    const std::string move_words =
        "Zelmor: MOVE needs a lower, an upper and a destination area number\n";
    const std::string area_zero = "Zelmor: area numbers start at 1\n";
    // Unlike the other refusals this one has no tool name in front and belongs on standard output,
    // so its rows append it to the banner and leave error empty.
    const std::string lower_above_upper = "Lower area less than upper\n";
    // Nothing to do is said on standard error, the same with or without a preview.
    const auto nothing_to_do = [](const std::string& why) {
        // These rows expect status 0: the words are valid, but carrying them out would leave the
        // areas as they are.
        return "Zelmor: nothing to do: " + why + "; nothing was changed\n";
    };
    const std::string one_area_sort = nothing_to_do("a sort of area 5 alone leaves it where it is");
    // The rows also show what counts as an option. "-x", "--upper" and "/h" do, wherever they
    // stand, but "-" and "-5" do not: as a first word they are an unknown area kind, and "-2" in a
    // range is a bad number.
    const auto unknown_option = [](const std::string& word) {
        return "Zelmor: unknown option \"" + word + "\"; see zelmor --help\n";
    };
    // For an option the tool knows, in a later place. The preview option does not open a new first
    // place: in "--dry-run --help" the second word is still refused with this text.
    const auto not_first = [](const std::string& word) {
        return "Zelmor: \"" + word + "\" must be the first word; see zelmor --help\n";
    };
    // The word goes in twice, as typed, so the suggested command repeats the user's own spelling:
    // "-N" yields "such as zelmor -N MESSAGES SORT ALL".
    const auto dry_run_alone = [](const std::string& word) {
        return "Zelmor: \"" + word + "\" needs a command after it, such as zelmor " + word +
               " MESSAGES SORT ALL; see zelmor --help\n";
    };
    // The text names 1 as the lowest number, but a 0 does not end here: it reads as a number and
    // is refused afterwards with area_zero.
    const auto not_a_number = [](const std::string& word) {
        return "Zelmor: \"" + word +
               "\" is not an area number; area numbers are whole numbers from 1 to 65535, or -1 "
               "for the last area\n";
    };
    // Several rows break more than one rule, and the text they expect fixes which check comes
    // first. "sort 1 x 3 4" reports the extra word 4 before the bad number x; "sort 0 x" reports x
    // before the zero; "sort 0 0" reports the zero before the one-area sort. "sort 3 0" gets the
    // lower-above-upper text, not the one for zero. Moving a check in parse_command changes these
    // answers.
    const StopCase cases[] = {
        {{}, banner + "\n" + usage, "", 0},
        // Asking for the usage or the version, in any case; nothing may follow.
        {{"--help"}, banner + "\n" + usage + "\n" + help, "", 0},
        {{"--HELP"}, banner + "\n" + usage + "\n" + help, "", 0},
        {{"-h"}, banner + "\n" + usage + "\n" + help, "", 0},
        {{"-H"}, banner + "\n" + usage + "\n" + help, "", 0},
        {{"/?"}, banner + "\n" + usage + "\n" + help, "", 0},
        {{"--version"}, banner, "", 0},
        {{"--Version"}, banner, "", 0},
        // Words are quoted as typed, and an option the tool does not have is called one.
        {{"--help", "SORT"}, banner, "Zelmor: extra word \"SORT\"" + help_hint, 1},
        {{"--version", ""}, banner, "Zelmor: extra word \"\"" + help_hint, 1},
        {{"--help", "-x"}, banner, unknown_option("-x"), 1},
        {{"-help"}, banner, unknown_option("-help"), 1},
        {{"-v"}, banner, unknown_option("-v"), 1},
        {{"-V"}, banner, unknown_option("-V"), 1},
        {{"--Dry-Runs", "messages", "check"}, banner, unknown_option("--Dry-Runs"), 1},
        {{"/h"}, banner, unknown_option("/h"), 1},
        {{"/V"}, banner, unknown_option("/V"), 1},
        {{"-"}, banner, "Zelmor: unknown area kind \"-\"" + help_hint, 1},
        {{"-5"}, banner, "Zelmor: unknown area kind \"-5\"" + help_hint, 1},
        {{"messages", "-X"}, banner, unknown_option("-X"), 1},
        {{"messages", "areas", "-x"}, banner, unknown_option("-x"), 1},
        {{"messages", "sort", "1", "--upper"}, banner, unknown_option("--upper"), 1},
        {{"messages", "check", "--verbose"}, banner, unknown_option("--verbose"), 1},
        // An option the tool has, where only the first word may be one.
        {{"messages", "--help"}, banner, not_first("--help"), 1},
        {{"messages", "sort", "all", "--VERSION"}, banner, not_first("--VERSION"), 1},
        {{"files", "undo", "-n"}, banner, not_first("-n"), 1},
        {{"--dry-run"}, banner, dry_run_alone("--dry-run"), 1},
        {{"-N"}, banner, dry_run_alone("-N"), 1},
        {{"--dry-run", "--help"}, banner, not_first("--help"), 1},
        {{"--dry-run", "-n", "messages", "check"}, banner, not_first("-n"), 1},
        {{"-n", "Messagesx", "areas"},
         banner,
         "Zelmor: unknown area kind \"Messagesx\"" + help_hint,
         1},
        {{"-n", "messages", "move", "1", "2", "0"}, banner, area_zero, 1},
        {{"-n", "messages", "sort", "5", "5"}, banner, one_area_sort, 0},
        {{"-n", "FILES", "SORT", "7", "5"}, banner + lower_above_upper, "", 1},
        // The kind word.
        {{"messagesx", "areas"}, banner, "Zelmor: unknown area kind \"messagesx\"" + help_hint, 1},
        {{"", "areas"}, banner, "Zelmor: unknown area kind \"\"" + help_hint, 1},
        {{"MESSAGES "}, banner, "Zelmor: unknown area kind \"MESSAGES \"" + help_hint, 1},
        {{"help"}, banner, "Zelmor: unknown area kind \"help\"" + help_hint, 1},
        // The operation word.
        {{"messages"},
         banner,
         "Zelmor: AREAS, SORT, MOVE, CHECK, UNDO or HISTORY must follow the area kind" + help_hint,
         1},
        {{"Files", "LIST"}, banner, "Zelmor: unknown operation \"LIST\"" + help_hint, 1},
        {{"messages", "areas x"}, banner, "Zelmor: unknown operation \"areas x\"" + help_hint, 1},
        {{"messages", ""}, banner, "Zelmor: unknown operation \"\"" + help_hint, 1},
        // How many range words SORT and MOVE need.
        {{"messages", "sort"}, banner, sort_words, 1},
        {{"messages", "sort", "3"}, banner, sort_words, 1},
        {{"messages", "sort", "all "}, banner, sort_words, 1},
        {{"files", "move"}, banner, move_words, 1},
        {{"messages", "move", "all"}, banner, move_words, 1},
        {{"messages", "move", "all", "2", "3"}, banner, move_words, 1},
        {{"messages", "move", "1", "2"}, banner, move_words, 1},
        // A word past the last one the command reads: past ALL, or past word 5. Words from
        // word 4 on are quoted as given.
        {{"messages", "sort", "all", "-n"}, banner, not_first("-n"), 1},
        {{"messages", "sort", "all", "-q"}, banner, unknown_option("-q"), 1},
        {{"files", "SORT", "ALL", "ALL"}, banner, "Zelmor: extra word \"ALL\"" + help_hint, 1},
        {{"messages", "sort", "all", ""}, banner, "Zelmor: extra word \"\"" + help_hint, 1},
        {{"messages", "move", "1", "3", "10", "--dry-run"}, banner, not_first("--dry-run"), 1},
        {{"messages", "undo", "all"},
         banner,
         "Zelmor: \"all\" is not the number of a kept state; UNDO takes a state from 1 to 10, "
         "which zelmor MESSAGES HISTORY lists\n",
         1},
        {{"messages", "undo", "11"},
         banner,
         "Zelmor: \"11\" is not the number of a kept state; UNDO takes a state from 1 to 10, "
         "which zelmor MESSAGES HISTORY lists\n",
         1},
        {{"messages", "undo", "0"},
         banner,
         "Zelmor: \"0\" is not the number of a kept state; UNDO takes a state from 1 to 10, "
         "which zelmor MESSAGES HISTORY lists\n",
         1},
        {{"messages", "undo", "3", "4"}, banner, "Zelmor: extra word \"4\"" + help_hint, 1},
        {{"messages", "history", "1"}, banner, "Zelmor: extra word \"1\"" + help_hint, 1},
        {{"FILES", "CHECK", "1"}, banner, "Zelmor: extra word \"1\"" + help_hint, 1},
        {{"messages", "areas", "-", "x"}, banner, "Zelmor: extra word \"x\"" + help_hint, 1},
        {{"messages", "areas", "-", "-"}, banner, "Zelmor: extra word \"-\"" + help_hint, 1},
        {{"messages", "sort", "1", "5", "9", "X", "Y"},
         banner,
         "Zelmor: extra word \"X\"" + help_hint,
         1},
        {{"messages", "sort", "5", "5", "5", "5"},
         banner,
         "Zelmor: extra word \"5\"" + help_hint,
         1},
        {{"messages", "sort", "1", "x", "3", "4"},
         banner,
         "Zelmor: extra word \"4\"" + help_hint,
         1},
        {{"messages", "areas", "all", "x"}, banner, "Zelmor: extra word \"x\"" + help_hint, 1},
        {{"messages", "areas", "1", "2", "3", "4"},
         banner,
         "Zelmor: extra word \"4\"" + help_hint,
         1},
        // Number words: every range word must be an area number, SORT's word 5 included, and
        // the first that is not is quoted as typed.
        {{"messages", "move", "5", "8", "65537"}, banner, not_a_number("65537"), 1},
        {{"messages", "move", "1", "5", "2O"}, banner, not_a_number("2O"), 1},
        {{"messages", "sort", "1", "1e3"}, banner, not_a_number("1e3"), 1},
        {{"messages", "sort", "1", "-2"}, banner, not_a_number("-2"), 1},
        {{"messages", "sort", "1", "70000"}, banner, not_a_number("70000"), 1},
        {{"messages", "sort", "", "5"}, banner, not_a_number(""), 1},
        {{"messages", "sort", "1", " "}, banner, not_a_number(" "), 1},
        {{"messages", "sort", "abc", "x"}, banner, not_a_number("abc"), 1},
        {{"messages", "sort", "ABC", "5"}, banner, not_a_number("ABC"), 1},
        {{"messages", "sort", "1", "ABC"}, banner, not_a_number("ABC"), 1},
        {{"messages", "sort", "3", "12", "x"}, banner, not_a_number("x"), 1},
        {{"messages", "sort", "3", "3", "x"}, banner, not_a_number("x"), 1},
        {{"messages", "sort", "0", "x"}, banner, not_a_number("x"), 1},
        {{"messages", "move", "1", "2 5", "4"}, banner, not_a_number("2 5"), 1},
        {{"messages", "move", "2", "3", "4294967297"}, banner, not_a_number("4294967297"), 1},
        // AREAS reads its range words before it writes anything.
        {{"messages", "areas", "x"}, banner, not_a_number("x"), 1},
        {{"files", "areas", "-5", "99999999999"}, banner, not_a_number("-5"), 1},
        {{"files", "areas", "7", "5", "x"}, banner, not_a_number("x"), 1},
        // The range checks, in their order.
        {{"messages", "sort", "0", "5"}, banner, area_zero, 1},
        {{"messages", "sort", "0", "0"}, banner, area_zero, 1},
        {{"messages", "move", "0", "5", "9"}, banner, area_zero, 1},
        {{"messages", "move", "1", "5", "0"}, banner, area_zero, 1},
        {{"messages", "sort", "-0", "5"}, banner, area_zero, 1},
        {{"messages", "move", "2", "3", " -0"}, banner, area_zero, 1},
        {{"MESSAGES", "SORT", "5", "5"}, banner, one_area_sort, 0},
        {{"messages", "sort", "-1", "65535"},
         banner,
         nothing_to_do("a sort of area 65535 alone leaves it where it is"),
         0},
        {{"messages", "sort", "3", "12", "3"},
         banner,
         nothing_to_do("a SORT whose fifth word is its lower area ends at once"),
         0},
        {{"messages", "move", "4", "6", "4"},
         banner,
         nothing_to_do("areas 4 to 6 would move onto themselves"),
         0},
        {{"messages", "move", "4", "4", "4"},
         banner,
         nothing_to_do("area 4 would move onto itself"),
         0},
        {{"-n", "files", "move", "9", "12", "9"},
         banner,
         nothing_to_do("areas 9 to 12 would move onto themselves"),
         0},
        {{"messages", "sort", "7", "5"}, banner + lower_above_upper, "", 1},
        {{"messages", "sort", "3", "0"}, banner + lower_above_upper, "", 1},
        {{"messages", "sort", "-1", "5"}, banner + lower_above_upper, "", 1},
        {{"MESSAGES", "MOVE", "7", "5", "9"}, banner + lower_above_upper, "", 1},
        {{"messages", "move", "5", "4", "4"}, banner + lower_above_upper, "", 1},
    };
    // Rows are independent, as parse_command is given nothing but the words of its own row.
    for (const StopCase& row : cases)
        expect_stop(row);
}

// One set of words that must lead to a run, with the fields parse_command has to fill in. The last
// two members have defaults, so a row spells them out only when it differs; a row that sets
// listing must also write preview, because the values are taken in order.
struct RunCase {
    std::vector<std::string> words;
    // Compared by address, so it has to point at message_areas or file_areas themselves; an equal
    // copy would not match.
    const AreaKind* kind;
    Operation operation;
    // For UNDO the lower field carries the number of the kept state and upper stays 0: " 10" gives
    // {10, 0}, and UNDO without a number gives {1, 0}, the same as UNDO 1.
    AreaRange range;
    // What AREAS reports once its listing is written; empty for nothing.
    std::string after_listing;
    Preview preview = Preview::Off;
    ListingDestination listing = ListingDestination::ListingFile;
};

void expect_command(const RunCase& row) {
    const ParsedCommand parsed = parse_command(row.words);
    // Stops before the command is looked at, since its fields are only of interest when the
    // outcome is Run. The words in the message tell which row failed.
    ASSERT_EQ(parsed.outcome, ParseOutcome::Run) << described(row.words);
    const CommandLine& command = parsed.command;
    EXPECT_EQ(command.kind, row.kind) << described(row.words);
    EXPECT_EQ(command.operation, row.operation) << described(row.words);
    EXPECT_EQ(command.range.lower, row.range.lower) << described(row.words);
    EXPECT_EQ(command.range.upper, row.range.upper) << described(row.words);
    EXPECT_EQ(command.range.destination, row.range.destination) << described(row.words);
    // Only AREAS rows expect a text here. "areas 7 5" still runs, with its range left empty and
    // the refusal carried along, whereas "sort 7 5" is stopped in the parse itself.
    const std::optional<ConsoleText>& refusal = command.refusal_after_listing;
    // A missing refusal is compared as an empty string, which lets the rows hold a plain string
    // instead of an optional text.
    EXPECT_EQ(refusal.has_value() ? refusal->text : "", row.after_listing) << described(row.words);
    // The channel exists only when there is a refusal; reading through an empty optional would be
    // undefined behaviour. Standard output is also where the same text goes when SORT or MOVE is
    // refused.
    if (refusal.has_value()) {
        EXPECT_EQ(refusal->channel, Channel::StandardOutput) << described(row.words);
    }
    EXPECT_EQ(command.preview, row.preview) << described(row.words);
    EXPECT_EQ(command.listing, row.listing) << described(row.words);
    // Standard output is the listing's alone when it carries one.
    const bool on_console = row.listing == ListingDestination::StandardOutput;
    // With "areas -" the banner has to move to standard error, or it would end up at the head of a
    // listing that is piped or redirected.
    EXPECT_EQ(parsed.banner, on_console ? Channel::StandardError : Channel::StandardOutput)
        << described(row.words);
}

TEST(ParseCommand, WordsThatNameACommand) {
    using enum Operation;
    // The rows name the shared kind objects through these pointers, which is what the address
    // comparison in expect_command needs.
    const AreaKind* const messages = &message_areas;
    const AreaKind* const files = &file_areas;
    const std::string lower_above_upper = "Lower area less than upper\n";
    constexpr ListingDestination ToConsole = ListingDestination::StandardOutput;
    // The rows check the values after reading, not the words: " 2" and "4 " give 2 and 4, "0002"
    // gives 2, and an upper word of -1 gives 65535. A zero is accepted in two places where it
    // might look wrong: as the only range word of AREAS, and as the fifth word of SORT, where
    // "sort 3 12 0" runs with destination 0. A fifth word of 3 would instead end that sort with
    // nothing to do.
    const RunCase cases[] = {
        {{"messages", "areas"}, messages, Areas, {}, ""},
        {{"MESSAGES", "AREAS"}, messages, Areas, {}, ""},
        {{"Files", "Areas", "All"}, files, Areas, {1, 65535, {}}, ""},
        {{"messages", "areas", "0"}, messages, Areas, {0, 0, {}}, ""},
        // The range of AREAS is checked after the listing; a range with nothing to do ends there.
        {{"messages", "areas", "7", "5"}, messages, Areas, {}, lower_above_upper},
        {{"messages", "areas", "5", "5"}, messages, Areas, {}, ""},
        {{"messages", "areas", "7", "5", "7"}, messages, Areas, {}, ""},
        {{"messages", "areas", "1", "2", "3"}, messages, Areas, {1, 2, 3}, ""},
        {{"messages", "sort", "all"}, messages, Sort, {1, 65535, {}}, ""},
        {{"FILES", "Sort", "ALL"}, files, Sort, {1, 65535, {}}, ""},
        {{"messages", "sort", "3", "12"}, messages, Sort, {3, 12, {}}, ""},
        {{"messages", "sort", "3", "-1"}, messages, Sort, {3, 65535, {}}, ""},
        {{"messages", "sort", "3", "65535"}, messages, Sort, {3, 65535, {}}, ""},
        {{"messages", "sort", "3", "12", "0"}, messages, Sort, {3, 12, 0}, ""},
        {{"files", "sort", " 2", "4 "}, files, Sort, {2, 4, {}}, ""},
        {{"messages", "move", "5", "6", "2"}, messages, Move, {5, 6, 2}, ""},
        {{"messages", "move", "4", "4", "9"}, messages, Move, {4, 4, 9}, ""},
        {{"files", "MOVE", "\t+2", "3\t", "-1"}, files, Move, {2, 3, 65535}, ""},
        {{"messages", "move", "1", "0002", "65535"}, messages, Move, {1, 2, 65535}, ""},
        {{"messages", "sort", "1", "-0001"}, messages, Sort, {1, 65535, {}}, ""},
        {{"messages", "check"}, messages, Check, {}, ""},
        {{"FILES", "Check"}, files, Check, {}, ""},
        {{"files", "undo"}, files, Undo, {1, 0, {}}, ""},
        {{"Messages", "UNDO"}, messages, Undo, {1, 0, {}}, ""},
        {{"messages", "undo", "1"}, messages, Undo, {1, 0, {}}, ""},
        {{"messages", "undo", " 10"}, messages, Undo, {10, 0, {}}, ""},
        {{"Files", "History"}, files, History, {}, ""},
        {{"messages", "areas", "-"}, messages, Areas, {}, "", Preview::Off, ToConsole},
        {{"FILES", "AREAS", "-"}, files, Areas, {}, "", Preview::Off, ToConsole},
        // The preview's option goes first, in any case; the command after it is read as ever.
        {{"--dry-run", "messages", "move", "20", "23", "5"},
         messages,
         Move,
         {20, 23, 5},
         "",
         Preview::On},
        {{"-n", "FILES", "SORT", "ALL"}, files, Sort, {1, 65535, {}}, "", Preview::On},
        {{"--DRY-RUN", "messages", "undo"}, messages, Undo, {1, 0, {}}, "", Preview::On},
        {{"-N", "messages", "check"}, messages, Check, {}, "", Preview::On},
        {{"-n", "messages", "areas", "-"}, messages, Areas, {}, "", Preview::On, ToConsole},
        {{"-n", "messages", "areas", "7", "5"},
         messages,
         Areas,
         {},
         lower_above_upper,
         Preview::On},
    };
    // Each row gets its own parse, so the ASSERT in expect_command gives up on one row and not on
    // the rest of the table.
    for (const RunCase& row : cases)
        expect_command(row);
}

} // namespace
