// The area name of a record, and the kind table's lookups.
#include "rules/area_file.h"
#include "tests/support/area_fixture.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

// The span only borrows the string's bytes, so the record must outlive every use of it; the test
// below keeps both records in named locals for that.
std::span<const unsigned char> bytes_of(const std::string& record) {
    return {reinterpret_cast<const unsigned char*>(record.data()), record.size()};
}

struct NameCase {
    const char* stored;
    unsigned length_byte;
    std::string expected_message_name;
    std::string expected_file_name;
};

TEST(AreaName, TakesTheLengthByteAndNeverReadsPastTheRecord) {
    // Longer than the name space of either record, so a result of 45 or 219 letters comes from the
    // length byte or the record's end, never from the stored text running out.
    const std::string long_name(300, 'x');
    const NameCase cases[] = {
        {"General", 7, "General", "General"},
        {"Generalzzz", 7, "General", "General"},
        {"General", 0, "", ""},
        {"  ", 2, "  ", "  "},
        {long_name.c_str(), 45, std::string(45, 'x'), std::string(45, 'x')},
        {long_name.c_str(), 46, std::string(46, 'x'), std::string(46, 'x')},
        {long_name.c_str(), 255, std::string(219, 'x'), std::string(163, 'x')},
    };
    // Length 255 claims more than a record holds, so the name stops at the record's end: 219
    // letters in the 224-byte message record and 163 in the 168-byte file record, as 5 bytes stand
    // before the name in both.
    for (const NameCase& row : cases) {
        const std::string message = make_area_record_with_length(
            message_areas, row.stored, row.length_byte, HostBytes::Patterned, 3);
        const std::string file = make_area_record_with_length(
            file_areas, row.stored, row.length_byte, HostBytes::Patterned, 3);
        EXPECT_EQ(area_name(message_areas, bytes_of(message)), row.expected_message_name)
            << row.length_byte;
        EXPECT_EQ(area_name(file_areas, bytes_of(file)), row.expected_file_name) << row.length_byte;
        // Only the length byte makes an area empty: "General" stored with length 0 is empty, while
        // two blanks with length 2 are a name.
        EXPECT_EQ(is_empty_area(bytes_of(message)), row.length_byte == 0);
    }
}

TEST(AreaKinds, AreFoundByTheirFoldedCommandWord) {
    EXPECT_EQ(find_area_kind("messages"), &message_areas);
    EXPECT_EQ(find_area_kind("files"), &file_areas);
    // The whole word must match, and the lookup does not fold letters itself, so a caller passes
    // the word in lower case.
    EXPECT_EQ(find_area_kind("messagesx"), nullptr);
    EXPECT_EQ(find_area_kind("MESSAGES"), nullptr);
    EXPECT_EQ(message_areas.record_size, 224u);
    EXPECT_EQ(file_areas.record_size, 168u);
}

} // namespace
