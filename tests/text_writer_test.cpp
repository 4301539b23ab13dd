// The rules' texts written into a caller's memory: never past its end, a cut typed word still
// shown safely, and every refusal of the words whole within the DOS program's room for a text.
#include "dos/commands/command_words.h"
#include "rules/area_file.h"
#include "rules/command_texts.h"
#include "rules/report_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr char untouched = '#';
constexpr std::size_t guard_size = 16;

// What `write` puts in `capacity` bytes, with guard bytes after them that must stay as they were.
std::string write_into(std::size_t capacity, const std::function<void(TextWriter&)>& write) {
    std::vector<char> bytes(capacity + guard_size, untouched);
    TextWriter writer = {.bytes = bytes.data(), .capacity = capacity, .length = 0};
    write(writer);
    EXPECT_LE(writer.length, capacity);
    for (std::size_t index = capacity; index < bytes.size(); ++index)
        EXPECT_EQ(bytes[index], untouched) << "byte " << index << " past the room was written";
    return std::string(bytes.data(), writer.length);
}

struct CutCase {
    std::size_t capacity;
    std::string expected;
};
} // namespace

// A text cut by its room is the start of the whole text, and a typed word cut in the middle is
// shown as the part that fits: an escape sequence cut short still cannot reach the console.
TEST(TextWriter, CutTextIsTheStartOfTheWholeAndNeverPassesTheRoom) {
    const std::string hostile = "\x1b[2J\xc3";
    const auto write = [&](TextWriter& writer) {
        write_text(writer, "ab ");
        write_number(writer, 65535);
        write_quoted(writer, hostile);
    };
    const std::string whole = "ab 65535\"?[2J?\"";
    EXPECT_EQ(write_into(64, write), whole);
    const std::vector<CutCase> cases = {
        {0, ""},
        {2, "ab"},
        {5, "ab 65"},
        {9, "ab 65535\""},
        {10, "ab 65535\"?"},
        {12, "ab 65535\"?[2"},
        {14, "ab 65535\"?[2J?"},
        {15, whole},
    };
    for (const CutCase& row : cases)
        EXPECT_EQ(write_into(row.capacity, write), row.expected) << "room " << row.capacity;
}

TEST(TextWriter, NumbersFromZeroToTheLargest) {
    for (const std::uint64_t number :
         {0ull, 7ull, 10ull, 65534ull, 4294967296ull, 18446744073709551615ull})
        EXPECT_EQ(write_into(32, [&](TextWriter& writer) { write_number(writer, number); }),
                  std::to_string(number));
}

// Each '@' of a pattern takes the next text and each '#' the next number, in turn; a text that
// holds either byte is written as it is, and a pattern cut by its room is the start of the whole.
TEST(TextWriter, FilledPatternTakesItsTextsAndNumbersInTurn) {
    const TextView texts[] = {"MESSAGES.RA", "# and @", ""};
    const std::size_t numbers[] = {17, 0, 65534};
    const auto write = [&](TextWriter& writer) {
        write_filled(writer, "@ holds #, @ #@;#", texts, numbers);
    };
    const std::string whole = "MESSAGES.RA holds 17, # and @ 0;65534";
    EXPECT_EQ(write_into(64, write), whole);
    for (const std::size_t capacity :
         {std::size_t{0}, std::size_t{5}, std::size_t{19}, std::size_t{27}, whole.size() - 1})
        EXPECT_EQ(write_into(capacity, write), whole.substr(0, capacity)) << "room " << capacity;
}

// DOS gives the program at most 126 bytes of command tail, so no typed word is longer; every
// text that quotes one must fit the DOS program's room for a text whole, after the tool's
// "Zelmor: " and with its line end after it.
TEST(TextWriter, EveryTextOfTheLongestTypedWordFitsTheDosProgramsRoom) {
    constexpr std::size_t dos_room = sizeof DosText{}.bytes - std::string_view("Zelmor: \n").size();
    const std::string word(126, 'W');
    const TextView kind = "MESSAGES";
    const std::vector<std::function<void(TextWriter&)>> writers = {
        [&](TextWriter& writer) { write_word_refusal(writer, unknown_kind, word); },
        [&](TextWriter& writer) { write_option_refusal(writer, word, OptionKnown::Known); },
        [&](TextWriter& writer) { write_option_refusal(writer, word, OptionKnown::Unknown); },
        [&](TextWriter& writer) { write_not_a_number(writer, word); },
        [&](TextWriter& writer) { write_not_a_state(writer, word, kind); },
        [&](TextWriter& writer) { write_preview_alone(writer, word); },
        [&](TextWriter& writer) { write_sort_example(writer, kind); },
        [&](TextWriter& writer) { write_move_example(writer, kind); },
        [&](TextWriter& writer) {
            write_lower_above_upper_next_step(writer, last_area_marker, 65534);
        },
        [&](TextWriter& writer) { write_nothing_to_do(writer, Operation::Sort, 65534, 65535); },
    };
    for (std::size_t index = 0; index < writers.size(); ++index) {
        const std::string roomy = write_into(4096, writers[index]);
        EXPECT_LE(roomy.size(), dos_room) << "text " << index << ": " << roomy;
        EXPECT_EQ(write_into(dos_room, writers[index]), roomy) << "text " << index;
    }
}
