// SORT run as an operator runs it, for both kinds: the new area file byte for byte, the
// console, the status, and that neither temporary file is left; and every refusal and failure
// leaving the area file exactly as it was.
#include "cli/command_line.h"
#include "sorting/sort_areas.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/area_fixture.h"
#include "tests/support/area_models.h"
#include "tests/support/run_tool.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace {

const std::string banner = "Zelmor 1.01 Area maintenance for message and file areas\n";

// A system directory holding one area file of the kind, and a working directory.
struct SortHost {
    const AreaKind& kind;
    TemporaryDirectory system;
    TemporaryDirectory working;

    SortHost(const AreaKind& area_kind, const std::string& area_file_bytes) : kind(area_kind) {
        write_file_bytes(area_file(), area_file_bytes);
    }

    std::filesystem::path area_file() const {
        return system.path / std::string(kind.area_file_name);
    }
    std::filesystem::path work_file() const {
        return system.path / std::string(kind.work_file_name);
    }
    std::filesystem::path sorted_list_file() const {
        return system.path / std::string(kind.sorted_list_file_name);
    }

    ToolResult sort(std::vector<std::string> range_words) const {
        std::vector<std::string> words = {std::string(kind.command_word), "sort"};
        words.insert(words.end(), range_words.begin(), range_words.end());
        return run_tool({.words = std::move(words),
                         .system_directory = system.path,
                         .working_directory = working.path});
    }

    // After a sort: the new area file, and the old one kept whole as the work file.
    void expect_undo_of(const std::string& original, const std::string& described) const {
        EXPECT_EQ(names_in(system.path),
                  (std::vector<std::string>{std::string(kind.area_file_name),
                                            std::string(kind.work_file_name)}))
            << described;
        EXPECT_EQ(read_file_bytes(work_file()), original) << described;
    }

    // After a refusal: the area file alone.
    void expect_area_file_alone(const std::string& described) const {
        EXPECT_EQ(names_in(system.path),
                  (std::vector<std::string>{std::string(kind.area_file_name)}))
            << described;
    }
};

std::string progress_line(const AreaKind& kind) {
    const std::string file(kind.area_file_name);
    return "Reading " + file + "...Sorting " + file + "...Writing " + file + "...done\n";
}

// The records of `original` at the given area numbers, in that order.
std::string records_at(const AreaKind& kind, const std::string& original,
                       const std::vector<std::size_t>& areas) {
    std::string file;
    for (const std::size_t area : areas)
        file += original.substr((area - 1) * kind.record_size, kind.record_size);
    return file;
}

std::string described(const AreaKind& kind, const std::vector<std::string>& words) {
    std::string text(kind.command_word);
    text += " sort";
    for (const std::string& word : words)
        text += " " + word;
    return text;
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
            const std::string original = make_area_file(*kind, row.names);
            const SortHost host(*kind, original);
            const ToolResult result = host.sort(row.range_words);
            const std::string what = described(*kind, row.range_words);
            const std::string expected = records_at(*kind, original, row.new_order);
            const auto [lower, upper] = range_of(row.range_words);
            EXPECT_EQ(sorted_file(*kind, original, lower, upper), expected)
                << what << ": the sort model";
            EXPECT_EQ(result.status, 0) << what << ": " << result.error;
            EXPECT_EQ(result.output,
                      banner + "Sorting areas " + row.shown_range + "\n" + progress_line(*kind))
                << what;
            EXPECT_EQ(result.error, "") << what;
            EXPECT_EQ(read_file_bytes(host.area_file()), expected) << what;
            host.expect_undo_of(original, what);
        }
    }
}

struct RefusalCase {
    std::string area_file_bytes;
    std::vector<std::string> range_words;
    std::string output_after_banner;
    std::string error;
};

// Names of a file large enough to be searched in parts, two of them with a control character:
// the first of the two is the one reported.
std::string large_file_with_control_characters(const AreaKind& kind) {
    std::vector<std::string> names;
    for (std::size_t area = 1; area <= 40000; ++area)
        names.push_back(area == 30001 || area == 35001 ? "bad\x01"
                                                       : "Area " + std::to_string(area));
    return make_area_file(kind, names);
}

std::vector<RefusalCase> refusal_cases(const AreaKind& kind) {
    const std::string file(kind.area_file_name);
    const std::string size = std::to_string(kind.record_size);
    const std::string two_areas = make_area_file(kind, {"b", "a"});
    const std::string reading = "Reading " + file + "...";
    return {
        {two_areas,
         {"1", "3"},
         "Sorting areas 1 to 3\n" + reading,
         "Message area out of range: Error 0\n"},
        {two_areas, {"2", "4"}, "Upper too large\n", ""},
        {two_areas, {"1", "9"}, "Upper too large\n", ""},
        {make_area_file(kind, {"a"}),
         {"3", "-1"},
         "Sorting areas 3 to 1\n" + reading,
         "Error reading " + file + ": Error 0\n"},
        {make_area_file(kind, {"fine", "bad\x07name", "z"}),
         {"all"},
         "",
         "Zelmor: " + file +
             " area 2 has a control character in its name, which SORT cannot order; "
             "nothing was changed\n"},
        {make_area_file(kind, {"z", "tab\there"}),
         {"1", "2"},
         "",
         "Zelmor: " + file +
             " area 2 has a control character in its name, which SORT cannot order; "
             "nothing was changed\n"},
        {large_file_with_control_characters(kind),
         {"20000", "-1"},
         "",
         "Zelmor: " + file +
             " area 30001 has a control character in its name, which SORT cannot order; "
             "nothing was changed\n"},
        {two_areas + "x",
         {"all"},
         "",
         "Zelmor: " + file + " is not a whole number of " + size +
             "-byte records; nothing was changed\n"},
        {std::string(65535 * kind.record_size, '\0'),
         {"all"},
         "",
         "Zelmor: " + file + " holds more than 65534 areas; nothing was changed\n"},
    };
}

TEST(EndToEndSort, RefusalsLeaveTheAreaFileAsItWas) {
    for (const AreaKind* kind : area_kinds()) {
        for (const RefusalCase& row : refusal_cases(*kind)) {
            const SortHost host(*kind, row.area_file_bytes);
            const ToolResult result = host.sort(row.range_words);
            const std::string what = described(*kind, row.range_words);
            EXPECT_EQ(result.status, 1) << what;
            EXPECT_EQ(result.output, banner + row.output_after_banner) << what;
            EXPECT_EQ(result.error, row.error) << what;
            EXPECT_TRUE(read_file_bytes(host.area_file()) == row.area_file_bytes) << what;
            host.expect_area_file_alone(what);
        }
    }
}

TEST(EndToEndSort, MissingAreaFileIsReported) {
    const SortHost host(file_areas, make_area_file(file_areas, {"b", "a"}));
    std::filesystem::remove(host.area_file());
    const ToolResult result = host.sort({"all"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, banner);
    EXPECT_EQ(result.error.rfind("Error opening FILES.RA: ", 0), 0u) << result.error;
    EXPECT_EQ(names_in(host.system.path), std::vector<std::string>{});
}

TEST(EndToEndSort, SortsAFullFileOfUniqueNames) {
    std::vector<std::string> names;
    for (std::size_t area = 1; area <= most_areas; ++area)
        names.push_back("Area " + std::to_string(area * 40503u % 65536u));
    const std::string original = make_area_file(message_areas, names);
    const SortHost host(message_areas, original);
    const ToolResult result = host.sort({"all"});
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_TRUE(read_file_bytes(host.area_file()) ==
                sorted_file(message_areas, original, 1, last_area_marker));
    host.expect_undo_of(original, "messages sort all");
}

// The name list of a few short names fits under the limit; the rebuilt area file does not.
TEST(SortFailures, RebuildThatCannotBeWrittenLeavesTheAreaFileAsItWas) {
    std::vector<std::string> names;
    for (unsigned area = 100; area > 0; --area)
        names.push_back(std::to_string(area));
    const std::string original = make_area_file(file_areas, names);
    const SortHost host(file_areas, original);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const rlimit small = {.rlim_cur = 8192, .rlim_max = before.rlim_max};
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const ToolResult result = host.sort({"all"});
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, banner + "Sorting areas 1 to 100\nReading FILES.RA...Sorting "
                                      "FILES.RA...Writing FILES.RA...");
    EXPECT_EQ(result.error, "Error writing temp file: File too large\n");
    EXPECT_TRUE(read_file_bytes(host.area_file()) == original);
    host.expect_area_file_alone("files sort all under a file size limit");
}

// The sort reads the names where they lie, and the sorter's blocks for a thousand of them take
// about 40 KB, so this budget stops the sorter and nothing before it.
TEST(SortAreasDeathTest, SorterOutOfMemoryLeavesTheAreaFileAsItWas) {
    std::vector<std::string> names;
    for (std::size_t area = 1; area <= 1000; ++area)
        names.push_back(std::to_string(area * 7919 % 1000) + " " + std::string(200, 'x'));
    const std::string original = make_area_file(message_areas, names);
    const SortHost host(message_areas, original);
    const std::string system_directory = host.system.path.string();
    EXPECT_EXIT(
        {
            ::setenv("RA", system_directory.c_str(), 1);
            if (std::freopen("/dev/null", "w", stdout) == nullptr)
                std::abort();
            limit_allocations(32 * 1024);
            sort_areas(message_areas, 1, 65535);
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "^Zelmor: Insufficent memory for sort\n$");
    EXPECT_TRUE(read_file_bytes(host.area_file()) == original);
    host.expect_area_file_alone("messages sort all out of memory");
}

} // namespace
