// MOVE run through the built tool. The new area file is compared byte for byte with the move
// model, which the hand-written layouts hold to in turn; every record carries host bytes of its
// own, so the bytes that blank records carry are checked too. Then the work copy and the
// refusals.
#include "tests/support/area_fixture.h"
#include "tests/support/area_models.h"
#include "tests/support/run_tool.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string banner = "Zelmor 1.01 Area maintenance for message and file areas\n";

std::vector<std::string> numbered_names(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t number = 1; number <= count; ++number)
        names.push_back("Area " + std::to_string(number));
    return names;
}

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

struct Host {
    TemporaryDirectory system;
    TemporaryDirectory working;

    ToolResult move(const AreaKind& kind, std::vector<std::string> numbers) const {
        std::vector<std::string> words = {std::string(kind.command_word), "move"};
        words.insert(words.end(), numbers.begin(), numbers.end());
        return run_tool({.words = std::move(words),
                         .system_directory = system.path,
                         .working_directory = working.path});
    }
};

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
            const std::string described =
                std::string(kind->command_word) + " move " + std::to_string(row.lower) + " " +
                std::to_string(row.upper) + " " + std::to_string(row.destination);
            const Host host;
            const std::filesystem::path area_file = host.system.path / kind->area_file_name;
            write_area_file(area_file, *kind, numbered_names(row.area_count));
            const std::string old_file = read_file_bytes(area_file);
            const std::string modelled =
                moved_file(*kind, old_file, row.lower, row.upper, row.destination);
            if (!row.expected.empty()) {
                EXPECT_EQ(modelled, file_of_old_areas(*kind, row.expected)) << described;
            }

            const ToolResult result =
                host.move(*kind, {std::to_string(row.lower), std::to_string(row.upper),
                                  std::to_string(row.destination)});
            EXPECT_EQ(result.status, 0) << described << ": " << result.error;
            EXPECT_EQ(result.output, banner) << described;
            EXPECT_EQ(result.error, "") << described;
            EXPECT_TRUE(read_file_bytes(area_file) == modelled) << described;
            EXPECT_TRUE(read_file_bytes(host.system.path / kind->work_file_name) == old_file)
                << described;
            EXPECT_FALSE(std::filesystem::exists(host.system.path / kind->new_file_name))
                << described;
        }
    }
}

enum class Shape { TenAreas, ExtraByte, TooManyAreas, NoBytes, Missing };

std::string area_file_of_shape(const AreaKind& kind, Shape shape) {
    switch (shape) {
    case Shape::TenAreas:
        return make_area_file(kind, numbered_names(10));
    case Shape::ExtraByte:
        return make_area_file(kind, numbered_names(10)) + "x";
    case Shape::TooManyAreas:
        return std::string((most_areas + 1) * kind.record_size, 'r');
    case Shape::NoBytes:
    case Shape::Missing:
        return "";
    }
    return "";
}

struct RefusalCase {
    Shape shape;
    std::vector<std::string> numbers;
    int status;
    std::string output_after_banner;
    std::string error;
};

TEST(EndToEndMove, RefusalsLeaveEveryFileAsItWas) {
    const RefusalCase cases[] = {
        {Shape::TenAreas, {"5", "11", "2"}, 1, "Upper too large\n", ""},
        {Shape::TenAreas, {"5", "-1", "2"}, 1, "Upper too large\n", ""},
        {Shape::NoBytes, {"1", "1", "2"}, 1, "Upper too large\n", ""},
        {Shape::TenAreas,
         {"2", "3", "65534"},
         1,
         "",
         "Zelmor: the moved areas would end at area 65535, past area 65534; nothing was changed\n"},
        {Shape::TenAreas,
         {"1", "10", "65530"},
         1,
         "",
         "Zelmor: the moved areas would end at area 65539, past area 65534; nothing was changed\n"},
        {Shape::ExtraByte, {"1", "2", "5"}, 1, "", " is not a whole number of "},
        {Shape::TooManyAreas,
         {"1", "2", "5"},
         1,
         "",
         " holds more than 65534 areas; nothing was changed\n"},
        {Shape::Missing, {"1", "2", "5"}, 1, "", "Error opening "},
        {Shape::TenAreas, {"4", "6", "4"}, 0, "", ""},
        {Shape::TenAreas, {"4", "4", "4"}, 0, "", ""},
        {Shape::TenAreas, {"7", "5", "9"}, 1, "Lower area less than upper\n", ""},
    };
    for (const AreaKind* kind : area_kinds()) {
        for (const RefusalCase& row : cases) {
            std::string described = std::string(kind->command_word) + " move";
            for (const std::string& number : row.numbers)
                described += " " + number;
            const Host host;
            const std::filesystem::path area_file = host.system.path / kind->area_file_name;
            const std::string before = area_file_of_shape(*kind, row.shape);
            if (row.shape != Shape::Missing)
                write_file_bytes(area_file, before);

            const ToolResult result = host.move(*kind, row.numbers);
            EXPECT_EQ(result.status, row.status) << described;
            EXPECT_EQ(result.output, banner + row.output_after_banner) << described;
            if (row.error.empty())
                EXPECT_EQ(result.error, "") << described;
            else
                EXPECT_NE(result.error.find(row.error), std::string::npos)
                    << described << ": " << result.error;
            EXPECT_EQ(std::filesystem::exists(area_file), row.shape != Shape::Missing);
            EXPECT_TRUE(read_file_bytes(area_file) == before) << described;
            EXPECT_FALSE(std::filesystem::exists(host.system.path / kind->work_file_name))
                << described;
            EXPECT_FALSE(std::filesystem::exists(host.system.path / kind->new_file_name))
                << described;
        }
    }
}

} // namespace
