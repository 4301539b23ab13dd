// SORT run as an operator runs it, for both kinds: the new area file byte for byte, the
// console, the summary on standard error, the status, and that neither temporary file is left; and
// a sorter that runs out of memory leaving the area file exactly as it was. The refusals are rows
// of the command table.
#include "cli/command_line.h"
#include "commands/sort_areas.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/area_fixture.h"
#include "tests/support/area_models.h"
#include "tests/support/change_summary.h"
#include "tests/support/test_host.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

ToolResult sort(const TestHost& host, const std::vector<std::string>& range_words) {
    std::vector<std::string> words = {"sort"};
    words.insert(words.end(), range_words.begin(), range_words.end());
    return host.run(host.command(words));
}

// The records of `original` at the given area numbers, in that order.
std::string records_at(const AreaKind& kind, const std::string& original,
                       const std::vector<std::size_t>& areas) {
    std::string file;
    for (const std::size_t area : areas)
        file += original.substr((area - 1) * kind.record_size, kind.record_size);
    return file;
}

// The range the words give, as the front end reads them: ALL, or a lower and an upper.
std::pair<std::size_t, std::size_t> range_of(const std::vector<std::string>& words) {
    if (words.size() == 1)
        return {1, last_area_marker};
    return {read_area_number(words[0]).value(), read_area_number(words[1]).value()};
}

struct OrderCase {
    std::vector<std::string> names;
    std::vector<std::string> range_words;
    // The area numbers of the original records, in their new order.
    std::vector<std::size_t> new_order;
    std::string shown_range;
};

const std::string long_name(120, 'n');

const OrderCase order_cases[] = {
    {{"Zeta", "alpha", "", "Beta"}, {"ALL"}, {2, 4, 1, 3}, "1 to 4"},
    {{"A", "D", "C", "B"}, {"2", "3"}, {1, 3, 2, 4}, "2 to 3"},
    {{"LocalArea", "Local Mail", "Local"}, {"all"}, {3, 2, 1}, "1 to 3"},
    {{"Main", "2nd Area", "MainBoard", "Main_Board", "\xC9t\xE9", "zeta"},
     {"all"},
     {2, 1, 4, 3, 6, 5},
     "1 to 6"},
    // Empty areas in and before the range: the range's empty positions all receive copies of
    // the first empty area of the whole file.
    {{"", "b", "", "a", "", "z"}, {"2", "5"}, {1, 4, 2, 1, 1, 6}, "2 to 5"},
    {{"c", "", "b", "a"}, {"2", "-1"}, {1, 4, 3, 2}, "2 to 4"},
    {{"c", "b", "a"}, {"2", "65535"}, {1, 3, 2}, "2 to 3"},
    {{}, {"all"}, {}, "1 to 0"},
    {{"only"}, {"all"}, {1}, "1 to 1"},
    {{"", ""}, {"all"}, {1, 1}, "1 to 2"},
    // Lines equal but for letter case keep their order.
    {{"beta", "Alpha", "ALPHA", "alpha"}, {"all"}, {2, 3, 4, 1}, "1 to 4"},
    // Names the name list cannot tell apart, and names carried elsewhere in the file: each
    // record keeps its own place in the order and none is lost or doubled.
    {{"B", "A_B", "A B", "a b", "A_B", "B"}, {"all"}, {2, 3, 4, 5, 1, 6}, "1 to 6"},
    {{"X", "B", "X", "A"}, {"2", "4"}, {1, 4, 2, 3}, "2 to 4"},
    {{"z" + long_name, "a" + long_name, "  "}, {"all"}, {3, 2, 1}, "1 to 3"},
    // A range that starts just past the last area leaves the file as it was.
    {{"b", "a"}, {"3", "-1"}, {1, 2}, "3 to 2"},
};

TEST(EndToEndSort, OrdersTheRangeForBothKinds) {
    for (const AreaKind* kind : area_kinds()) {
        for (const OrderCase& row : order_cases) {
            const TestHost host(*kind, row.names);
            const std::string original = host.area_file_bytes();
            const ToolResult result = sort(host, row.range_words);
            SCOPED_TRACE(std::string(kind->command_word) + " sort " + described(row.range_words));
            const std::string expected = records_at(*kind, original, row.new_order);
            const auto [lower, upper] = range_of(row.range_words);
            EXPECT_TRUE(same_area_file(*kind, sorted_file(*kind, original, lower, upper), expected))
                << "the sort model";
            EXPECT_EQ(result.status, 0) << result.error;
            EXPECT_EQ(result.output, banner + "Sorting areas " + row.shown_range + "\n" +
                                         sort_steps(kind->area_file_name) + "done\n");
            EXPECT_EQ(result.error, expected_summary(*kind, original, expected));
            host.expect_area_file(expected);
            // A sort that changes nothing writes nothing, and leaves no work file of its own.
            if (expected == original)
                EXPECT_EQ(names_in(host.system.path),
                          std::vector<std::string>{std::string(kind->area_file_name)});
            else
                host.expect_undo_of(original);
        }
    }
}

TEST(EndToEndSort, SortsAFullFileOfUniqueNames) {
    std::vector<std::string> names;
    for (std::size_t area = 1; area <= most_areas; ++area)
        names.push_back("Area " + std::to_string(area * 40503u % 65536u));
    const TestHost host(message_areas, names);
    const std::string original = host.area_file_bytes();
    const ToolResult result = sort(host, {"all"});
    EXPECT_EQ(result.status, 0) << result.error;
    host.expect_area_file(sorted_file(message_areas, original, 1, last_area_marker));
    host.expect_undo_of(original);
}

// Every name the run makes and renames in the folder is reached through the folder's own name,
// which no single-byte code page holds: the new file, the work file and the history's index.
TEST(EndToEndSort, SortsInAFolderWhoseNameHasGreekAndCjkLetters) {
    const TestHost host(message_areas, {});
    const std::filesystem::path folder =
        host.system.path / "\u03A9\u03BC\u03AD\u03B3\u03B1-\u7CFB\u7EDF";
    std::filesystem::create_directory(folder);
    const std::filesystem::path area_file = folder / message_areas.area_file_name;
    write_area_file(area_file, message_areas, {"Zeta", "alpha", "", "Beta"});
    const std::string original = read_file_bytes(area_file);
    ToolRun run = host.run_of(host.command({"sort", "all"}));
    run.system_directory = folder;
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.output, banner + "Sorting areas 1 to 4\n" +
                                 sort_steps(message_areas.area_file_name) + "done\n");
    const std::string expected = records_at(message_areas, original, {2, 4, 1, 3});
    EXPECT_TRUE(same_area_file(message_areas, read_file_bytes(area_file), expected));
    EXPECT_EQ(read_file_bytes(folder / message_areas.work_file_name), original);
    EXPECT_EQ(names_in(folder), names_after_a_change(message_areas));
}

// The sort reads the names where they lie, and the sorter's blocks for a thousand of them take
// about 33 KB, so this budget stops the sorter and nothing before it.
TEST(SortAreasDeathTest, SorterOutOfMemoryLeavesTheAreaFileAsItWas) {
    std::vector<std::string> names;
    for (std::size_t area = 1; area <= 1000; ++area)
        names.push_back(std::to_string(area * 7919 % 1000) + " " + std::string(200, 'x'));
    const TestHost host(message_areas, names);
    const std::string original = host.area_file_bytes();
    const std::string system_directory = host.system.path.string();
    EXPECT_EXIT(
        {
            ::setenv("RA", system_directory.c_str(), 1);
            if (std::freopen("/dev/null", "w", stdout) == nullptr)
                std::abort();
            limit_allocations(32 * 1024);
            sort_areas(message_areas, 1, 65535, Preview::Off);
            std::_Exit(0);
        },
        testing::ExitedWithCode(1),
        "^Zelmor: Insufficent memory for sort\n" + memory_next_step_line + "$");
    host.expect_area_file(original);
    EXPECT_EQ(names_in(host.system.path), std::vector<std::string>{"MESSAGES.RA"});
}

} // namespace
