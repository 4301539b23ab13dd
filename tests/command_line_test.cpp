// Number reading, word folding and the range checks, as tables of cases.
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* word;
    std::uint16_t expected;
};

TEST(ReadAreaNumber, ReadsLikeTheDecimalConversionAndKeepsTheLow16Bits) {
    const NumberCase cases[] = {
        {"12", 12},    {" +7", 7},        {"\t 3", 3},
        {"-1", 65535}, {"abc", 0},        {"", 0},
        {"12abc", 12}, {"70000", 4464},   {"65535", 65535},
        {"65536", 0},  {"-65535", 1},     {"+-3", 0},
        {"1 2", 1},    {"4294967297", 1}, {"99999999999999999999", 65535},
        {"-0", 0},     {" -2", 65534},    {"0x10", 0},
    };
    for (const NumberCase& row : cases)
        EXPECT_EQ(read_area_number(row.word), row.expected) << "word \"" << row.word << '"';
}

TEST(FoldToLowerCase, FoldsOnlyAsciiCapitals) {
    EXPECT_EQ(fold_to_lower_case("MeSSages"), "messages");
    EXPECT_EQ(fold_to_lower_case("A-Z@[`{"), "a-z@[`{");
    EXPECT_EQ(fold_to_lower_case("\xC4\xD6"), "\xC4\xD6");
}

TEST(ReadCommandLine, FoldsTheFirstThreeWordsOnly) {
    const char* const arguments[] = {"zelmor", "FILES", "Sort", "ALL", "UPPER"};
    const CommandLine command = read_command_line(5, arguments);
    EXPECT_EQ(command.words, (std::vector<std::string>{"files", "sort", "all", "UPPER"}));
}

struct RangeCase {
    Operation operation;
    std::vector<std::string> words;
    RangeCheck check;
    AreaRange range;
    std::string_view message;
};

TEST(CheckRange, AppliesTheChecksInOrder) {
    using enum Operation;
    using enum RangeCheck;
    const RangeCase cases[] = {
        {Areas, {"messages", "areas"}, Proceed, {}, ""},
        {Areas, {"messages", "areas", "all"}, Proceed, {1, 65535, {}}, ""},
        {Areas, {"messages", "areas", "7", "5"}, Refuse, {}, "Lower area less than upper\n"},
        {Areas, {"messages", "areas", "5", "5"}, StopSilently, {}, ""},
        {Areas, {"messages", "areas", "0"}, Proceed, {0, 0, {}}, ""},
        {Sort, {"messages", "sort", "all"}, Proceed, {1, 65535, {}}, ""},
        {Sort, {"messages", "sort", "3", "12"}, Proceed, {3, 12, {}}, ""},
        {Sort, {"messages", "sort", "3", "-1"}, Proceed, {3, 65535, {}}, ""},
        {Sort, {"messages", "sort", "5", "5"}, StopSilently, {}, ""},
        {Sort, {"messages", "sort", "3", "12", "3"}, StopSilently, {}, ""},
        {Sort, {"messages", "sort", "3", "12", "0"}, Proceed, {3, 12, 0}, ""},
        {Sort, {"messages", "sort", "7", "5"}, Refuse, {}, "Lower area less than upper\n"},
        {Sort, {"messages", "sort", "0", "5"}, Refuse, {}, "Zelmor: area numbers start at 1\n"},
        {Sort, {"messages", "sort", "0", "0"}, Refuse, {}, "Zelmor: area numbers start at 1\n"},
        {Sort,
         {"messages", "sort"},
         Refuse,
         {},
         "Zelmor: SORT needs ALL, or a lower and an upper area number\n"},
        {Sort,
         {"messages", "sort", "3"},
         Refuse,
         {},
         "Zelmor: SORT needs ALL, or a lower and an upper area number\n"},
        {Move, {"messages", "move", "5", "6", "2"}, Proceed, {5, 6, 2}, ""},
        {Move, {"messages", "move", "4", "6", "4"}, StopSilently, {}, ""},
        {Move, {"messages", "move", "4", "4", "9"}, Proceed, {4, 4, 9}, ""},
        {Move, {"messages", "move", "4", "4", "4"}, StopSilently, {}, ""},
        {Move, {"messages", "move", "5", "4", "4"}, Refuse, {}, "Lower area less than upper\n"},
        {Move, {"messages", "move", "7", "5", "9"}, Refuse, {}, "Lower area less than upper\n"},
        {Move,
         {"messages", "move", "0", "5", "9"},
         Refuse,
         {},
         "Zelmor: area numbers start at 1\n"},
        {Move,
         {"messages", "move", "1", "5", "0"},
         Refuse,
         {},
         "Zelmor: area numbers start at 1\n"},
        {Move,
         {"messages", "move", "all"},
         Refuse,
         {},
         "Zelmor: MOVE needs a lower, an upper and a destination area number\n"},
        {Move,
         {"messages", "move", "all", "2", "3"},
         Refuse,
         {},
         "Zelmor: MOVE needs a lower, an upper and a destination area number\n"},
        {Move,
         {"messages", "move", "1", "2"},
         Refuse,
         {},
         "Zelmor: MOVE needs a lower, an upper and a destination area number\n"},
    };
    for (const RangeCase& row : cases) {
        std::string described;
        for (const std::string& word : row.words)
            described += word + " ";
        const RangeVerdict verdict = check_range(row.operation, row.words);
        EXPECT_EQ(verdict.check, row.check) << described;
        EXPECT_EQ(verdict.message, row.message) << described;
        if (row.check != Proceed)
            continue;
        EXPECT_EQ(verdict.range.lower, row.range.lower) << described;
        EXPECT_EQ(verdict.range.upper, row.range.upper) << described;
        EXPECT_EQ(verdict.range.destination, row.range.destination) << described;
    }
}

} // namespace
