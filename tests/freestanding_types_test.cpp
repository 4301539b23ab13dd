// The basic types that the rules are written in on a freestanding build, held against the
// standard library's, which a hosted build uses in their place: every operation the rules ask
// of them answers as the standard's does.
#include "rules/freestanding_types.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace {

using freestanding::TextView;

// The texts and the letters looked for take in the empty text, a letter at either end, one
// that repeats and one that is not there.
TEST(FreestandingTypes, TextViewAnswersAsTheStandardOne) {
    const char* const texts[] = {"", "M", "MESSAGES.TMP", "a.b.c", "..", "FILES"};
    const char letters[] = {'.', 'M', 'P', 'S', 'x'};
    for (const char* text : texts) {
        const std::string_view standard = text;
        const TextView view = text;
        ASSERT_EQ(view.size(), standard.size()) << text;
        EXPECT_EQ(view.data(), standard.data()) << text;
        EXPECT_EQ(view.empty(), standard.empty()) << text;
        if (!standard.empty()) {
            EXPECT_EQ(view.back(), standard.back()) << text;
        }
        for (const char letter : letters) {
            for (std::size_t from = 0; from <= standard.size() + 1; ++from)
                EXPECT_EQ(view.find(letter, from), standard.find(letter, from))
                    << text << " " << letter << " " << from;
        }
        for (std::size_t position = 0; position <= standard.size(); ++position) {
            for (const std::size_t count :
                 {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::string_view::npos}) {
                const TextView part = view.substr(position, count);
                EXPECT_EQ(std::string_view(part.data(), part.size()),
                          standard.substr(position, count))
                    << text << " " << position << " " << count;
            }
            TextView rest = view;
            rest.remove_prefix(position);
            EXPECT_EQ(std::string_view(rest.begin(), rest.end()), standard.substr(position));
        }
        for (const char* other : texts)
            EXPECT_EQ(view == TextView(other), standard == std::string_view(other))
                << text << " " << other;
    }
    EXPECT_TRUE(TextView("MESSAGES", 5) == TextView("MESSA"));
    EXPECT_FALSE(TextView("MESSAGES") == TextView("MESSAGEZ"));
    EXPECT_EQ(TextView::npos, std::string_view::npos);
}

// A table of the rules is made by the compiler: the types must be usable there.
constexpr freestanding::FixedArray<unsigned char, 4> doubled() {
    freestanding::FixedArray<unsigned char, 4> table{};
    for (std::size_t index = 0; index < table.size(); ++index)
        table[index] = static_cast<unsigned char>(2 * index);
    return table;
}

TEST(FreestandingTypes, ArraysAndViewsHoldTheirItemsInOrder) {
    static_assert(TextView("MESSAGES.TMP").size() == 12);
    static_assert(TextView("MESSAGES.TMP").find('.') == 8);
    static_assert(doubled()[3] == 6);
    freestanding::FixedArray<int, 3> numbers = {7, 8, 9};
    static_assert(sizeof numbers == 3 * sizeof(int), "nothing beside the items");
    numbers[1] = 5;
    int sum = 0;
    for (const int number : numbers)
        sum += number;
    EXPECT_EQ(sum, 21);
    EXPECT_EQ(numbers.end() - numbers.begin(), 3);
    const freestanding::ItemView<const int> view(numbers.data(), numbers.size());
    ASSERT_EQ(view.size(), 3u);
    EXPECT_EQ(view[1], 5);
    EXPECT_EQ(view.end() - view.begin(), 3);
    EXPECT_EQ(view.data(), numbers.data());
}

} // namespace
