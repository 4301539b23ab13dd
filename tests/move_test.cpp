// MOVE run through the built tool. The new area file is compared byte for byte with the move
// model, which the hand-written layouts hold to in turn; every record carries host bytes of its
// own, so the bytes that blank records carry are checked too; the summary on standard error must
// name what was overwritten and emptied; and the old file must stand whole as the work file. The
// refusals are rows of the command table.
#include "tests/support/area_fixture.h"
#include "tests/support/area_models.h"
#include "tests/support/change_summary.h"
#include "tests/support/test_host.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

namespace {

// A new file written as old area numbers, a negative number being that area with its name
// cleared.
std::string file_of_old_areas(const AreaKind& kind, const std::vector<int>& areas) {
    std::string file;
    for (const int area : areas) {
        const auto number = static_cast<unsigned>(area < 0 ? -area : area);
        std::string record =
            make_area_record(kind, "Area " + std::to_string(number), HostBytes::Patterned, number);
        if (area < 0)
            record[name_length_offset] = '\0';
        file += record;
    }
    return file;
}

struct MoveCase {
    std::size_t area_count;
    std::size_t lower;
    std::size_t upper;
    std::size_t destination;
    // The new file as old area numbers, where it is written out by hand.
    std::vector<int> expected;
};

TEST(EndToEndMove, NewLayoutMatchesTheMoveModel) {
    const MoveCase cases[] = {
        {10, 5, 6, 2, {1, 5, 6, 4, -5, -6, 7, 8, 9, 10}},
        {10, 5, 7, 4, {1, 2, 3, 5, 6, 7, -7, 8, 9, 10}},
        {10, 3, 6, 4, {1, 2, -2, 3, 4, 5, 6, 8, 9, 10}},
        {10, 3, 5, 5, {1, 2, -2, -2, 3, 4, 5, 8, 9, 10}},
        {10, 2, 3, 6, {1, -1, -1, 4, 5, 2, 3, 8, 9, 10}},
        {10, 2, 3, 14, {1, -1, -1, 4, 5, 6, 7, 8, 9, 10, -10, -10, -10, 2, 3}},
        {10, 1, 2, 5, {-10, -10, 3, 4, 1, 2, 7, 8, 9, 10}},
        {10, 7, 7, 3, {1, 2, 7, 4, 5, 6, -7, 8, 9, 10}},
        {10, 4, 4, 9, {1, 2, 3, -3, 5, 6, 7, 8, 4, 10}},
        {10, 1, 1, 10, {-10, 2, 3, 4, 5, 6, 7, 8, 9, 1}},
        {10, 10, 10, 13, {1, 2, 3, 4, 5, 6, 7, 8, 9, -9, -10, -10, 10}},
        {1, 1, 1, 3, {-1, -1, 1}},
        {10, 2, 10, 1, {2, 3, 4, 5, 6, 7, 8, 9, 10, -10}},
        {10, 4, 6, 1, {}},
        {10, 1, 10, 10, {}},
        {10, 8, 10, 9, {}},
        {10, 6, 9, 8, {}},
        {10, 3, 4, 10, {}},
        {3, 2, 3, 65533, {}},
    };
    for (const AreaKind* kind : area_kinds()) {
        for (const MoveCase& row : cases) {
            const TestHost host(*kind, numbered_names(row.area_count));
            const std::vector<std::string> words =
                host.command({"move", std::to_string(row.lower), std::to_string(row.upper),
                              std::to_string(row.destination)});
            SCOPED_TRACE(described(words));
            const std::string old_file = host.area_file_bytes();
            const std::string modelled =
                moved_file(*kind, old_file, row.lower, row.upper, row.destination);
            if (!row.expected.empty()) {
                EXPECT_TRUE(same_area_file(*kind, modelled, file_of_old_areas(*kind, row.expected)))
                    << "the move model";
            }

            const ToolResult result = host.run(words);
            EXPECT_EQ(result.status, 0) << result.error;
            EXPECT_EQ(result.output, banner);
            EXPECT_EQ(result.error, expected_summary(*kind, old_file, modelled, Preview::Off,
                                                     UndoBefore::None, Rebuild::Move));
            host.expect_area_file(modelled);
            host.expect_undo_of(old_file);
        }
    }
}

} // namespace
