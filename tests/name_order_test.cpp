// The order of names, and the keyed sort held to it.
#include "engine/name_keys.h"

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
        EXPECT_EQ(sign_of(compare_folded(folded_bytes, row.first, row.second)), row.order)
            << '"' << row.first << "\" against \"" << row.second << '"';
        EXPECT_EQ(sign_of(compare_folded(folded_bytes, row.second, row.first)), -row.order)
            << '"' << row.second << "\" against \"" << row.first << '"';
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

// Enough lines that a machine with several processors sorts them in parts on threads of their
// own: equal lines must keep their order across the parts too.
TEST(OrderLines, EqualLinesKeepTheirOrder) {
    const char* variants[] = {"ab", "aB", "Ab", "AB"};
    std::string content;
    std::vector<TextLine> places;
    for (unsigned index = 0; index < 40000; ++index) {
        const std::string_view line = variants[(index * 7u + index / 5u) % 4u];
        places.push_back({content.size(), line.size()});
        content += line;
    }
    places.push_back({content.size(), 1});
    content += "0";
    const LineSource source = {content, places.size(), line_in_list, &places};
    LineKeys keys;
    ASSERT_EQ(make_line_keys(source, Blanks::AsBlanks, keys), SortStatus::Sorted);
    ASSERT_EQ(sort_keyed_lines(source, Blanks::AsBlanks, keys), SortStatus::Sorted);
    ASSERT_EQ(keys.entries.count, places.size());
    EXPECT_EQ(keys.entries.items[0].number, places.size() - 1);
    for (std::size_t index = 1; index < keys.entries.count; ++index)
        ASSERT_EQ(keys.entries.items[index].number, index - 1) << "at " << index;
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
            return compare_folded(folded_bytes, compared[one], compared[other]) < 0;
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

} // namespace
