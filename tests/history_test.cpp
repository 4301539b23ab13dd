// The history of kept states: the plan by which the chain moves up, the index's lines as written
// and read back, a walk back and forth through ten changes in which no state may differ by a
// byte from what it was, the one line for the oldest state when it alone holds named areas,
// HISTORY's listing, and names at the states' places that are not the tool's, which the chain
// leaves where they are and UNDO refuses.
#include "rules/area_history.h"
#include "tests/support/area_fixture.h"
#include "tests/support/test_host.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <regex>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using enum StateStanding;

struct PlanCase {
    ChainStanding standing;
    std::size_t vacated;
    std::size_t highest_moved;
    std::size_t replaced;
};

TEST(HistoryPlan, MovesUpToTheFirstGapAndStopsBelowWhatIsNotTheTools) {
    const ChainStanding full = {Kept, Kept, Kept, Kept, Kept, Kept, Kept, Kept, Kept, Kept};
    const ChainStanding empty = {Missing, Missing, Missing, Missing, Missing,
                                 Missing, Missing, Missing, Missing, Missing};
    ChainStanding three = empty;
    three[0] = three[1] = three[2] = Kept;
    ChainStanding gap_at_four = full;
    gap_at_four[3] = Missing;
    ChainStanding folder_at_three = full;
    folder_at_three[2] = Foreign;
    ChainStanding foreign_first = three;
    foreign_first[0] = Foreign;
    const PlanCase cases[] = {
        {empty, 10, 0, 0},           // the first change: the old content takes state 1
        {three, 10, 3, 0},           // 3 to 4, 2 to 3, 1 to 2
        {full, 10, 9, 10},           // the oldest falls off
        {gap_at_four, 10, 3, 0},     // a run stopped halfway is continued from its gap
        {full, 4, 3, 4},             // UNDO 4: state 4 is live now, 1 to 3 move up
        {full, 1, 0, 1},             // UNDO 1: the undo takes state 1's place
        {folder_at_three, 10, 1, 2}, // nothing moves onto what is not the tool's
        {foreign_first, 10, 0, 0},   // state 1 is replaced whatever it is, as it always was
    };
    for (const PlanCase& row : cases) {
        const ChainShift shift = plan_chain_shift(row.standing, row.vacated);
        EXPECT_EQ(shift.highest_moved, row.highest_moved) << &row - cases;
        EXPECT_EQ(shift.replaced, row.replaced) << &row - cases;
    }
}

TEST(HistoryPlan, NamesAndSalts) {
    EXPECT_EQ(state_file_name(message_areas, 1), "MESSAGES.TMP");
    EXPECT_EQ(state_file_name(message_areas, 2), "MESSAGES.T02");
    EXPECT_EQ(state_file_name(file_areas, 10), "FILES.T10");
    EXPECT_EQ(history_index_name(file_areas), "FILES.HIS");
    EXPECT_EQ(state_number_of(message_areas, "MESSAGES.T07"), 7u);
    EXPECT_EQ(state_number_of(message_areas, "MESSAGES.T11"), 0u);
    for (std::size_t vacated = 1; vacated <= kept_state_count; ++vacated) {
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016llx",
                      static_cast<unsigned long long>(salt_with_plan(0x123456789abcdefu, vacated)));
        EXPECT_EQ(plan_of_salt(digits), vacated);
    }
    EXPECT_EQ(plan_of_salt("0123456789abcdef"), kept_state_count);
}

// The index's lines: each field at its extremes comes back as it was written, and a line that
// a number too large, a sign where none may stand, a missing field or a control character
// spoils is skipped, so that a damaged index only makes its columns unknown.
TEST(HistoryIndex, LinesComeBackAsWrittenAndDamagedOnesAreSkipped) {
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const std::int64_t least_signed = std::numeric_limits<std::int64_t>::min();
    const std::int64_t most_signed = std::numeric_limits<std::int64_t>::max();
    const std::vector<StateRecord> written = {
        {1, 2, -3, 4, 5, "SORT ALL"},
        {0, 0, 0, 0, 0, ""},
        {most, most, least_signed, most_signed, most, "MOVE 1 30000 30001"},
        {most, 0, -1, least_signed, 1, "UNDO 4"},
    };
    const std::string text = format_state_records(written);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "1 2 -3 4 5 SORT ALL\n");
    const std::vector<StateRecord> read = parse_state_records(text);
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t index = 0; index < written.size(); ++index) {
        EXPECT_EQ(read[index].serial, written[index].serial) << index;
        EXPECT_EQ(read[index].size, written[index].size) << index;
        EXPECT_EQ(read[index].modified, written[index].modified) << index;
        EXPECT_EQ(read[index].put_aside, written[index].put_aside) << index;
        EXPECT_EQ(read[index].names_digest, written[index].names_digest) << index;
        EXPECT_EQ(read[index].command, written[index].command) << index;
    }
    struct LineCase {
        std::string_view line;
        bool read;
    };
    const LineCase lines[] = {
        {"007 0 -0 0 0 X", true},
        {"18446744073709551615 0 0 0 0 X", true},
        {"18446744073709551616 0 0 0 0 X", false},
        {"0 0 9223372036854775807 0 0 X", true},
        {"0 0 9223372036854775808 0 0 X", false},
        {"0 0 -9223372036854775808 0 0 X", true},
        {"0 0 -9223372036854775809 0 0 X", false},
        {"-1 0 0 0 0 X", false},
        {"+1 0 0 0 0 X", false},
        {"0 0 +1 0 0 X", false},
        {"0 0 - 0 0 X", false},
        {"1  2 3 4 5 X", false},
        {"1 2 3 4 X", false},
        {"1 2 3 4 5", false},
        {"1 2 3 4 5 ", true},
        {"1 2 3x 4 5 X", false},
        {"1 2 3 4 5 A\tB", false},
    };
    for (const LineCase& row : lines) {
        const std::vector<StateRecord> parsed = parse_state_records(std::string(row.line) + "\n");
        EXPECT_EQ(parsed.size(), row.read ? 1u : 0u) << row.line;
    }
    const std::vector<StateRecord> first = parse_state_records("007 8 -0 9 10 X Y\n1 2 3 4 5 Z");
    ASSERT_EQ(first.size(), 1u) << "a last line without its line end is not read";
    EXPECT_EQ(first[0].serial, 7u);
    EXPECT_EQ(first[0].modified, 0);
    EXPECT_EQ(first[0].command, "X Y");
    std::string many;
    for (std::size_t line = 0; line < 5 * kept_state_count; ++line)
        many += "1 2 3 4 5 X\n";
    EXPECT_EQ(parse_state_records(many).size(), 4 * kept_state_count);
}

// All the contents the history and the area file hold, sorted: a walk through the history
// must neither lose one nor change a byte of one.
std::vector<std::string> contents_held(const TestHost& host) {
    std::vector<std::string> held = {host.area_file_bytes()};
    for (std::size_t number = 1; number <= kept_state_count; ++number) {
        const fs::path path = host.system.path / state_file_name(host.kind, number);
        if (fs::exists(path))
            held.push_back(read_file_bytes(path));
    }
    std::sort(held.begin(), held.end());
    return held;
}

TEST(History, TenChangesWalkedBackAndForthKeepEveryStateByteForByte) {
    for (const AreaKind* kind : area_kinds()) {
        SCOPED_TRACE(kind->command_word);
        const TestHost host(*kind, numbered_names(12));
        std::vector<std::string> made = {host.area_file_bytes()};
        for (int change = 1; change <= 10; ++change) {
            const std::string to = std::to_string(change + 12);
            ASSERT_EQ(host.run(host.command({"move", "1", "1", to})).status, 0);
            made.push_back(host.area_file_bytes());
        }
        for (std::size_t number = 1; number <= kept_state_count; ++number)
            EXPECT_EQ(read_file_bytes(host.system.path / state_file_name(*kind, number)),
                      made[10 - number]);
        std::sort(made.begin(), made.end());
        EXPECT_EQ(contents_held(host), made);
        for (const char* number : {"10", "1", "5", "3", "1", "10", "7", "2"}) {
            SCOPED_TRACE(std::string("UNDO ") + number);
            const fs::path state = host.system.path / state_file_name(*kind, std::stoul(number));
            const std::string put_back = read_file_bytes(state);
            const std::string replaced = host.area_file_bytes();
            ASSERT_EQ(host.run(host.command({"undo", number})).status, 0);
            EXPECT_EQ(host.area_file_bytes(), put_back);
            host.expect_work_file(replaced);
            EXPECT_EQ(contents_held(host), made);
        }
    }
}

// Eleven changes push the first content off the end; the area it alone held is named.
TEST(History, TheOldestStateThatAloneHoldsNamedAreasIsToldInOneLineBeforeItGoes) {
    const TestHost host(message_areas, {"Lost Area", "Kept Area"});
    ASSERT_EQ(host.run(host.command({"move", "2", "2", "1"})).status, 0);
    // Each of these grows the file by an area, so that each is a change.
    for (int destination = 3; destination <= 11; ++destination)
        ASSERT_EQ(host.run(host.command({"move", "1", "1", std::to_string(destination)})).status,
                  0);
    const std::string line =
        "Zelmor: MESSAGES.T10, the oldest kept state, %s; it alone holds 1 area: 1 \"Lost Area\"\n";
    const ToolResult preview = host.run({"-n", "messages", "move", "1", "1", "12"});
    EXPECT_NE(preview.error.find(std::regex_replace(line, std::regex("%s"), "would go")),
              std::string::npos)
        << preview.error;
    const ToolResult result = host.run(host.command({"move", "1", "1", "12"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.error.find(std::regex_replace(line, std::regex("%s"), "goes")),
              std::string::npos)
        << result.error;
    EXPECT_EQ(result.error.find("the oldest kept state", result.error.find("goes") + 1),
              std::string::npos);
}

// Five overwritten areas are named, the rest counted.
TEST(History, TheSummaryNamesFiveOverwrittenAreas) {
    const TestHost host(message_areas,
                        {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"});
    const ToolResult result = host.run(host.command({"move", "8", "9", "1"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.error.find("Zelmor: overwrote 2 areas: 1 \"One\", 2 \"Two\"\n"),
              std::string::npos)
        << result.error;
    const TestHost wide(message_areas, numbered_names(14));
    const ToolResult many = wide.run(wide.command({"move", "8", "14", "1"}));
    EXPECT_NE(many.error.find("Zelmor: overwrote 7 areas: 1 \"Area 1\", 2 \"Area 2\", 3 \"Area "
                              "3\", 4 \"Area 4\", 5 \"Area 5\" and 2 more\n"),
              std::string::npos)
        << many.error;
}

TEST(History, ListsTheStatesNewestFirst) {
    const TestHost host(file_areas, {"Zeta", "alpha", "", "Beta"});
    ASSERT_EQ(host.run(host.command({"sort", "all"})).status, 0);
    ASSERT_EQ(host.run(host.command({"move", "1", "1", "3"})).status, 0);
    const ToolResult result = host.run(host.command({"history"}));
    EXPECT_EQ(result.status, 0);
    const std::regex expected(
        std::string(banner) +
        "FILES.RA holds 4 areas; the states kept, newest first:\n"
        "state  file          put aside            areas  differ  command\n"
        "    1  FILES.TMP     \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d      4       2  MOVE 1 1 "
        "3\n"
        "    2  FILES.T02     \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d      4       4  SORT ALL\n"
        "zelmor FILES UNDO n puts state n back\n");
    EXPECT_TRUE(std::regex_match(result.output, expected)) << result.output;
    // Without its index, HISTORY still lists the states; only when and by what is unknown.
    fs::remove(host.system.path / "FILES.HIS");
    const ToolResult unknown = host.run(host.command({"history"}));
    EXPECT_NE(unknown.output.find("    2  FILES.T02     unknown                  4       4  "
                                  "unknown\n"),
              std::string::npos)
        << unknown.output;
}

// A folder at a state's name stops the chain below it and stays; UNDO refuses it, and a state
// with another name, with nothing changed.
TEST(History, WhatIsNotTheToolsIsLeftWhereItIsAndRefusedByUndo) {
    const TestHost host(message_areas, {"Zeta", "alpha", "", "Beta"});
    const std::string original = host.area_file_bytes();
    write_area_file(host.system.path / "MESSAGES.TMP", message_areas, {"Undo"});
    write_area_file(host.system.path / "MESSAGES.T02", message_areas, {"Two"});
    fs::create_directory(host.system.path / "MESSAGES.T03");
    write_area_file(host.system.path / "MESSAGES.T04", message_areas, {"Four"});
    const std::string four = read_file_bytes(host.system.path / "MESSAGES.T04");
    const ToolResult sorted_run = host.run(host.command({"sort", "all"}));
    ASSERT_EQ(sorted_run.status, 0);
    EXPECT_NE(
        sorted_run.error.find("Zelmor: warning: " + (host.system.path / "MESSAGES.T03").string() +
                              " is left where it is: it is not a state that Zelmor kept, "
                              "so the history moves no state onto it\n"),
        std::string::npos)
        << sorted_run.error;
    host.expect_work_file(original);
    EXPECT_TRUE(same_area_file(message_areas, read_file_bytes(host.system.path / "MESSAGES.T02"),
                               make_area_file(message_areas, {"Undo"})));
    EXPECT_TRUE(fs::is_directory(host.system.path / "MESSAGES.T03"));
    EXPECT_EQ(read_file_bytes(host.system.path / "MESSAGES.T04"), four);
    const std::string sorted = host.area_file_bytes();
    const ToolResult folder = host.run(host.command({"undo", "3"}));
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.error, "Zelmor: MESSAGES.T03 is not a regular file; nothing was changed\n" +
                                not_kept_state_next_step("MESSAGES"));
    ASSERT_EQ(::link((host.system.path / "MESSAGES.T04").c_str(),
                     (host.working.path / "elsewhere").c_str()),
              0);
    const ToolResult linked = host.run(host.command({"undo", "4"}));
    EXPECT_EQ(linked.status, 1);
    EXPECT_EQ(linked.error, "Zelmor: MESSAGES.T04 has other names (hard links), so it is no copy "
                            "that Zelmor kept; nothing was changed\n" +
                                not_kept_state_next_step("MESSAGES"));
    host.expect_area_file(sorted);
    EXPECT_EQ(read_file_bytes(host.system.path / "MESSAGES.T04"), four);
}

} // namespace
