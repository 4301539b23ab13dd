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
        EXPECT_EQ(result.error, listed(4, path_for_tool(host.working.path / row.listing)));
        EXPECT_EQ(read_file_bytes(host.working.path / row.listing), sample_listing);
        EXPECT_FALSE(std::filesystem::exists(host.working.path / row.untouched));
    }
}

// The listing as the rule has it: a line a named area, a line feed in a name going out as CR LF.
std::string listing_model(const std::vector<std::string>& names) {
    std::string listing;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index].empty())
            continue;
        listing += std::to_string(index + 1) + " ";
        for (const char letter : names[index])
            listing += letter == '\n' ? std::string("\r\n") : std::string(1, letter);
        listing += "\r\n";
    }
    return listing;
}

// Names of every length around those the listing copies in pieces of 8 and 16 bytes, with and
// without a line feed at their first, middle and last byte; and the longest name a record holds.
TEST(EndToEnd, ListingCopiesNamesOfEveryLengthWhole) {
    std::vector<std::string> names;
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string name;
        for (std::size_t at = 0; at < length; ++at)
            name += static_cast<char>('A' + (length + at) % 26);
        names.push_back(name);
        for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
            std::string with_line_feed = name;
            with_line_feed[at] = '\n';
            names.push_back(with_line_feed);
        }
    }
    names.push_back(std::string(message_areas.record_size - 5, 'z'));
    const TestHost host(message_areas, names);
    EXPECT_EQ(host.run({"messages", "areas"}).status, 0);
    EXPECT_EQ(read_file_bytes(host.path(HostFile::Listing)), listing_model(names));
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

// AREAS - into a pipe: the listing, many times the pipe's buffer, arrives whole while the tool
// writes it, its lines ending as the system's own text does, the banner goes to standard
// error, and no listing file is made.
TEST(EndToEnd, ListingOnStandardOutputGoesThroughAPipe) {
    std::vector<std::string> names;
    std::string listing;
    for (std::size_t area = 1; area <= most_areas; ++area) {
        names.push_back(area % 5 == 0 ? "" : "Area number " + std::to_string(area));
        if (area % 5 != 0)
            listing += std::to_string(area) + " Area number " + std::to_string(area) + "\r\n";
    }
    const TestHost host(file_areas, names);
    ToolRun run = host.run_of({"files", "areas", "-"});
    run.standard_output = ConsoleOutput::Pipe;
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_TRUE(result.output == console_listing(listing)) << "the listing differs";
    EXPECT_EQ(result.error, banner);
    EXPECT_TRUE(std::filesystem::is_empty(host.working.path));
}

// On standard output a line feed inside a name ends a line as the line end does, as it does in
// the listing file, so that the console's text reads as the file's: the same lines, ending as
// the system's own text ends them. Names of every length the listing copies in pieces.
TEST(EndToEnd, ListingOnStandardOutputEndsLinesAsTheSystemsText) {
    std::vector<std::string> names;
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string name(length, static_cast<char>('a' + length % 26));
        name[length / 2] = '\n';
        names.push_back(name);
        names.push_back("");
        names.push_back(name.substr(0, length / 2) + "\r" + name.substr(length / 2));
    }
    const TestHost host(message_areas, names);
    const ToolResult result = host.run({"messages", "areas", "-"});
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.output, console_listing(listing_model(names)));
    EXPECT_EQ(host.run({"messages", "areas"}).status, 0);
    EXPECT_EQ(read_file_bytes(host.path(HostFile::Listing)), listing_model(names));
}

} // namespace
