// AREAS run through the built executable as an operator runs it: the listing each kind writes,
// byte for byte, and that only the asked-for kind's listing is written. The words that end in a
// refusal or a failure are rows of the command table.
#include "tests/support/area_fixture.h"
#include "tests/support/test_host.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> sample_names = {"General", "", "Local Sales", "  ", "zeta"};
const std::string sample_listing = "1 General\r\n3 Local Sales\r\n4   \r\n5 zeta\r\n";

TEST(EndToEnd, ListingIsByteExactForBothKinds) {
    const struct {
        std::vector<std::string> words;
        const char* listing;
        const char* untouched;
    } cases[] = {
        {{"MESSAGES", "AREAS"}, "MAREAS.RA", "FAREAS.RA"},
        {{"messages", "areas"}, "MAREAS.RA", "FAREAS.RA"},
        {{"Messages", "Areas", "all"}, "MAREAS.RA", "FAREAS.RA"},
        {{"FILES", "AREAS"}, "FAREAS.RA", "MAREAS.RA"},
    };
    for (const auto& row : cases) {
        const TestHost host(message_areas, sample_names, AreaFiles::OfBothKinds);
        const ToolResult result = host.run(row.words);
        EXPECT_EQ(result.status, 0) << row.listing;
        EXPECT_EQ(result.output, banner);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(read_file_bytes(host.working.path / row.listing), sample_listing);
        EXPECT_FALSE(std::filesystem::exists(host.working.path / row.untouched));
    }
}

TEST(EndToEnd, ListingEdgeCases) {
    const TestHost host(message_areas, sample_names, AreaFiles::OfBothKinds);
    const std::string long_name(60, 'L');
    write_area_file(host.path(HostFile::AreaFile), message_areas, {"", "", "Third", long_name, ""});
    write_file_bytes(host.path(HostFile::Listing), "an old, longer listing\r\n\r\n\r\n");
    EXPECT_EQ(host.run({"messages", "areas"}).status, 0);
    EXPECT_EQ(host.run({"messages", "areas"}).status, 0);
    EXPECT_EQ(read_file_bytes(host.path(HostFile::Listing)), "3 Third\r\n4 " + long_name + "\r\n");

    write_area_file(host.path(file_areas, HostFile::AreaFile), file_areas, {"", ""});
    EXPECT_EQ(host.run({"files", "areas"}).status, 0);
    EXPECT_EQ(read_file_bytes(host.path(file_areas, HostFile::Listing)), "");

    write_file_bytes(host.path(file_areas, HostFile::AreaFile), "");
    EXPECT_EQ(host.run({"files", "areas"}).status, 0);
    EXPECT_EQ(read_file_bytes(host.path(file_areas, HostFile::Listing)), "");
}

} // namespace
