// MOVE run through the built tool. The new area file is compared byte for byte with a walk of
// the block move done record by record over an in-memory record stream, the way the host's own
// tool rebuilds the file; every record carries host bytes of its own, so the bytes that blank
// records carry are checked too. Then the work copy, the refusals and the failed writes.
#include "tests/support/area_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string banner = "Zelmor 1.01 Area maintenance for message and file areas\n";

// The record stream of the host: a read that finds nothing leaves the buffer alone and is the
// only one that sets the end-of-file indicator.
struct WalkedMove {
    std::vector<std::string> working_copy;
    std::size_t next = 0;
    bool at_end = false;
    std::string buffer;
    std::vector<std::string> area_file;

    bool read() {
        if (next == working_copy.size()) {
            at_end = true;
            return false;
        }
        buffer = working_copy[next++];
        return true;
    }
    void rewind() {
        next = 0;
        at_end = false;
    }
    void copy(std::size_t count) {
        for (std::size_t index = 0; index < count; ++index) {
            EXPECT_TRUE(read()) << "a copied record must exist";
            area_file.push_back(buffer);
        }
    }
    void discard(std::size_t count) {
        for (std::size_t index = 0; index < count; ++index)
            read();
    }
    void write_blank() {
        buffer[name_length_offset] = 0;
        area_file.push_back(buffer);
    }
    void copy_rest() {
        while (read())
            area_file.push_back(buffer);
    }
};

std::vector<std::string> records_of(const AreaKind& kind, const std::string& file_bytes) {
    std::vector<std::string> records;
    for (std::size_t start = 0; start < file_bytes.size(); start += kind.record_size)
        records.push_back(file_bytes.substr(start, kind.record_size));
    return records;
}

std::string walk_move(const AreaKind& kind, const std::string& old_file, std::size_t lower,
                      std::size_t upper, std::size_t destination) {
    WalkedMove walk;
    walk.buffer.assign(kind.record_size, '\0');
    walk.working_copy = records_of(kind, old_file);
    // Making the working copy reads the area file to its end, leaving the last area in the buffer.
    while (!walk.at_end)
        walk.read();
    walk.rewind();
    const std::size_t length = upper - lower + 1;
    const std::size_t block_end = destination + length - 1;
    if (destination < lower) {
        walk.copy(destination - 1);
        walk.discard(lower - destination);
        walk.copy(length);
        walk.rewind();
        walk.discard(block_end);
        for (std::size_t number = block_end + 1; walk.read(); ++number) {
            if (number >= lower && number <= upper)
                walk.buffer[name_length_offset] = 0;
            walk.area_file.push_back(walk.buffer);
        }
    } else if (destination <= upper) {
        walk.copy(lower - 1);
        for (std::size_t index = lower; index < destination; ++index)
            walk.write_blank();
        walk.copy(length);
        walk.rewind();
        walk.discard(block_end);
        walk.copy_rest();
    } else {
        walk.copy(lower - 1);
        for (std::size_t index = 0; index < length; ++index)
            walk.write_blank();
        walk.discard(length);
        for (std::size_t position = upper + 1; position < destination; ++position) {
            if (!walk.read())
                walk.buffer[name_length_offset] = 0;
            walk.area_file.push_back(walk.buffer);
        }
        walk.rewind();
        walk.discard(lower - 1);
        walk.copy(length);
        walk.rewind();
        walk.discard(block_end);
        walk.copy_rest();
    }
    std::string new_file;
    for (const std::string& record : walk.area_file)
        new_file += record;
    return new_file;
}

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

TEST(EndToEndMove, NewLayoutMatchesTheRecordByRecordMove) {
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
            const std::string walked =
                walk_move(*kind, old_file, row.lower, row.upper, row.destination);
            if (!row.expected.empty()) {
                EXPECT_EQ(walked, file_of_old_areas(*kind, row.expected)) << described;
            }

            const ToolResult result =
                host.move(*kind, {std::to_string(row.lower), std::to_string(row.upper),
                                  std::to_string(row.destination)});
            EXPECT_EQ(result.status, 0) << described << ": " << result.error;
            EXPECT_EQ(result.output, banner) << described;
            EXPECT_EQ(result.error, "") << described;
            EXPECT_TRUE(read_file_bytes(area_file) == walked) << described;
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
