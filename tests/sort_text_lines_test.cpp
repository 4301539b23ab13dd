// The line sorter: the order of two lines, and the files it reads and writes.
#include "sorting/sort_text_lines.h"
#include "tests/support/address_space.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace {

struct OrderCase {
    std::string first;
    std::string second;
    int order;
};

int sign_of(int value) {
    return (value > 0) - (value < 0);
}

TEST(CompareTextLines, FoldsOnlyAsciiLettersAndLetsTheLineEndTakePart) {
    const OrderCase cases[] = {
        {"alpha", "ALPHA", 0},
        {"", "", 0},
        {"Zeta", "alpha", 1},
        {"alpha", "Beta", -1},
        // A line sorts before the longer lines it begins.
        {"Alpha", "ALPHA2", -1},
        {"Main", "Main_Board", -1},
        {"", "a", -1},
        // The characters between the two letter ranges sort before every letter.
        {"Main_Board", "MainBoard", -1},
        {"Main_Board", "Mainboard", -1},
        {"[", "A", -1},
        {"2nd_Area", "Area", -1},
        {"9", "_", -1},
        // Bytes are unsigned and not folded beyond ASCII.
        {"a\xC0", "a~", 1},
        {"\xE9", "z", 1},
        {"\xC9", "\xE9", -1},
        // Bytes below the line end sort before it.
        {"a\t", "a", -1},
        {"Local", "Local_Mail", -1},
        {"Local_Mail", "LocalArea", -1},
    };
    for (const OrderCase& row : cases) {
        EXPECT_EQ(sign_of(compare_text_lines(row.first, row.second)), row.order)
            << '"' << row.first << "\" against \"" << row.second << '"';
        EXPECT_EQ(sign_of(compare_text_lines(row.second, row.first)), -row.order)
            << '"' << row.second << "\" against \"" << row.first << '"';
    }
}

struct FileCase {
    const char* what;
    std::string input;
    std::string output;
};

// Enough lines that a machine with several processors sorts them in parts on threads of their
// own: equal lines must keep their order across the parts too.
std::string many_lines_equal_but_for_case() {
    const char* variants[] = {"ab\r\n", "aB\r\n", "Ab\r\n", "AB\r\n"};
    std::string lines;
    for (unsigned index = 0; index < 40000; ++index)
        lines += variants[(index * 7u + index / 5u) % 4u];
    return lines;
}

TEST(SortTextLines, WritesEveryWholeLineInOrderWithADosLineEnd) {
    const std::string long_start(300, 'x');
    const std::string equal_lines = many_lines_equal_but_for_case();
    const FileCase cases[] = {
        {"empty input", "", ""},
        {"folded order", "Beta\r\nalpha\r\nALPHA2\r\nAlpha\r\n",
         "alpha\r\nAlpha\r\nALPHA2\r\nBeta\r\n"},
        {"last line without end", "b\r\na", "a\r\nb\r\n"},
        {"bare line feeds", "b\na\n", "a\r\nb\r\n"},
        {"empty lines first", "b\r\n\r\na\r\n\r\n", "\r\n\r\na\r\nb\r\n"},
        {"long lines stay whole", long_start + "b\r\n" + long_start + "a\r\n",
         long_start + "a\r\n" + long_start + "b\r\n"},
        {"around the sixteenth byte",
         "abcdefghijklmnopq\r\nABCDEFGHIJKLMNOP_\r\nabcdefghijklmnop\r\nabcdefghijklmno\t\r\n"
         "abcdefghijklmno\r\n",
         "abcdefghijklmno\t\r\nabcdefghijklmno\r\nabcdefghijklmnop\r\nABCDEFGHIJKLMNOP_\r\n"
         "abcdefghijklmnopq\r\n"},
        {"end mark",
         "b\r\n\x1A"
         "a\r\n",
         "b\r\n"},
        {"equal lines keep their order", equal_lines + "0\r\n", "0\r\n" + equal_lines},
    };
    const TemporaryDirectory directory;
    const std::string input = (directory.path / "IN.TMP").string();
    const std::string output = (directory.path / "OUT.SRT").string();
    for (const FileCase& row : cases) {
        write_file_bytes(input, row.input);
        write_file_bytes(output, "an older, longer sorted list\r\n\r\n\r\n\r\n");
        EXPECT_EQ(sort_text_lines(input, output), SortStatus::Sorted) << row.what;
        EXPECT_EQ(read_file_bytes(output), row.output) << row.what;
        EXPECT_EQ(read_file_bytes(input), row.input) << row.what;
    }
}

// Lines of bytes of every kind the order treats apart (capitals and small letters, blanks and
// underscores, control characters, bytes past ASCII), of lengths around the key's, so that
// keys made from a whole key's bytes where the line lies, and the last lines' keys, made byte
// by byte, are both held to the plain comparison.
std::vector<std::string> mixed_lines(std::size_t count) {
    const std::string alphabet = "AaZz@[`{ _09\x01\x1F\x7F\x80\xC9\xE9\xFF";
    std::vector<std::string> lines;
    unsigned state = 12345;
    for (std::size_t index = 0; index < count; ++index) {
        state = state * 1103515245u + 12345u;
        std::string line((state >> 16) % 34, 'a');
        for (char& letter : line) {
            state = state * 1103515245u + 12345u;
            // Few letters differ, so that lines share long starts as names do.
            if ((state >> 16) % 4 == 0)
                letter = alphabet[(state >> 20) % alphabet.size()];
        }
        lines.push_back(line);
    }
    return lines;
}

TextLine line_in_list(const void* context, std::size_t number) {
    return static_cast<const std::vector<TextLine>*>(context)->at(number);
}

TEST(OrderLines, KeysOrderAsTheComparisonOfWholeLines) {
    const std::vector<std::string> lines = mixed_lines(3000);
    std::string content;
    std::vector<TextLine> places;
    for (const std::string& line : lines) {
        places.push_back({content.size(), line.size()});
        content += line;
    }
    const LineSource source = {content, lines.size(), line_in_list, &places};
    for (const Blanks blanks : {Blanks::AsBlanks, Blanks::AsUnderscores}) {
        std::vector<std::string> compared = lines;
        if (blanks == Blanks::AsUnderscores)
            for (std::string& line : compared)
                std::replace(line.begin(), line.end(), ' ', '_');
        std::vector<std::size_t> expected(lines.size());
        std::iota(expected.begin(), expected.end(), std::size_t{0});
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t one, std::size_t other) {
            return compare_text_lines(compared[one], compared[other]) < 0;
        });
        LineKeys keys;
        ASSERT_EQ(make_line_keys(source, blanks, keys), SortStatus::Sorted);
        const auto control = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return std::any_of(line.begin(), line.end(),
                               [](char letter) { return static_cast<unsigned char>(letter) < 32; });
        });
        EXPECT_EQ(keys.first_with_control, static_cast<std::size_t>(control - lines.begin()));
        ASSERT_EQ(sort_keyed_lines(source, blanks, keys), SortStatus::Sorted);
        std::vector<std::size_t> order;
        for (std::size_t index = 0; index < keys.entries.count; ++index)
            order.push_back(keys.entries.items[index].number);
        EXPECT_EQ(order, expected);
    }
}

TEST(SortTextLinesDeathTest, ExhaustedMemoryIsReportedAndNothingIsWritten) {
    if (!address_space_can_be_limited())
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
    const TemporaryDirectory directory;
    const std::string input = (directory.path / "IN.TMP").string();
    const std::string output = (directory.path / "OUT.SRT").string();
    // Six million short lines: 12 MiB to read and about 100 MiB of line entries.
    std::string lines(12u << 20, 'a');
    for (std::size_t position = 1; position < lines.size(); position += 2)
        lines[position] = '\n';
    write_file_bytes(input, lines);
    // Too little to read the input at all, and enough to read it but not to hold its lines.
    for (const std::size_t headroom : {std::size_t{1} << 20, std::size_t{40} << 20}) {
        EXPECT_EXIT(
            {
                limit_address_space(headroom);
                std::_Exit(static_cast<int>(sort_text_lines(input, output)));
            },
            testing::ExitedWithCode(2), "^Zelmor: Insufficent memory for sort$")
            << "headroom of " << headroom << " bytes";
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

} // namespace
