// The built executable run as an operator runs it: the words, what reaches the console, the
// exit status, and the files left in the system directory and the working directory.
#include "tests/support/area_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

namespace {

// Each output expected below begins with this text, and outputs are compared whole, so a change to
// the banner's wording or version fails nearly every test here until this string follows.
const std::string banner = "Zelmor 1.01 Area maintenance for message and file areas\n";

// Compared character for character after the banner and one blank line, indentation included;
// running with no words, `--help` and `/?` must all give this same text.
const std::string usage = "Syntax: Zelmor MESSAGES SORT ALL\n"
                          "        Zelmor MESSAGES SORT lower upper\n"
                          "        Zelmor MESSAGES MOVE lower upper destination\n"
                          "        Zelmor MESSAGES AREAS\n"
                          "\n"
                          "        Zelmor FILES SORT ALL\n"
                          "        Zelmor FILES SORT lower upper\n"
                          "        Zelmor FILES MOVE lower upper destination\n"
                          "        Zelmor FILES AREAS\n";

// An area's number is its place in this list, counted from 1. The second name is empty and the
// fourth is two spaces, so the listing can show that those two are treated differently.
const std::vector<std::string> sample_names = {"General", "", "Local Sales", "  ", "zeta"};
// Area 2 has no name and is left out, yet the areas after it keep their numbers. Area 4 counts as
// named: its line is the number, one separating space and then the two spaces of the name.
const std::string sample_listing = "1 General\r\n3 Local Sales\r\n4   \r\n5 zeta\r\n";

// A system directory holding both area files, and a separate working directory.
struct Host {
    // RA is pointed here. Keeping it apart from the working directory shows that area files are
    // looked for in one place and listings written in the other.
    TemporaryDirectory system;
    TemporaryDirectory working;

    // Both kinds get the same names, so `sample_listing` is the right answer for either one.
    // Members are built before this body runs, so the directory already exists when the files are
    // written.
    Host() {
        write_area_file(system.path / "MESSAGES.RA", message_areas, sample_names);
        write_area_file(system.path / "FILES.RA", file_areas, sample_names);
    }

    // Being const protects only the paths: a run may still change files in both directories, and a
    // later run on the same Host sees those changes. Tests that need a clean start build a new
    // Host.
    ToolResult run(std::vector<std::string> words) const {
        return run_tool({.words = std::move(words),
                         .system_directory = system.path,
                         .working_directory = working.path});
    }
};

// One command line and what it must give. `output` is matched whole, while `error_contains` need
// only occur somewhere in standard error; left empty, it requires standard error to be empty.
struct ConsoleCase {
    std::vector<std::string> words;
    int status;
    std::string output;
    std::string error_contains;
};

// None of these rows may alter MESSAGES.RA or leave a MAREAS.RA, not even those that exit with 0,
// such as a sort of the single area 5 or a move of 4 to 6 onto 4.
TEST(EndToEnd, CommandWordsAndChecks) {
    // Ends the messages about unknown, missing or extra words. The complaints about number values
    // that are spelled out to their newline leave no room for it.
    const std::string hint = "; run Zelmor with no words to see the usage\n";
    // Some rows pin details that are easy to lose: "LIST" is reported in lower case, "areas x" is
    // one word and so an unknown operation, and the reversed range 7 to 5 is reported on standard
    // output rather than standard error. 65537 is just past the 16-bit range; cut to 16 bits it
    // would become 1 and pass for a real area.
    const ConsoleCase cases[] = {
        {{}, 0, banner + "\n" + usage, ""},
        {{"--help"}, 0, banner + "\n" + usage, ""},
        {{"/?"}, 0, banner + "\n" + usage, ""},
        {{"--version"}, 0, banner, ""},
        {{"messagesx", "areas"}, 1, banner, "Zelmor: unknown area kind \"messagesx\"" + hint},
        {{"messages"}, 1, banner, "Zelmor: AREAS, SORT or MOVE must follow the area kind" + hint},
        {{"Files", "LIST"}, 1, banner, "Zelmor: unknown operation \"list\"" + hint},
        {{"messages", "areas x"}, 1, banner, "unknown operation \"areas x\""},
        {{"", "areas"}, 1, banner, "unknown area kind \"\""},
        {{"MESSAGES", "SORT", "5", "5"}, 0, banner, ""},
        {{"messages", "sort", "3", "9", "3"}, 0, banner, ""},
        {{"MESSAGES", "MOVE", "7", "5", "9"}, 1, banner + "Lower area less than upper\n", ""},
        {{"messages", "move", "4", "6", "4"}, 0, banner, ""},
        {{"messages", "sort"}, 1, banner, "SORT needs ALL, or a lower and an upper area number"},
        {{"files", "sort", "4"}, 1, banner, "SORT needs ALL, or a lower and an upper area number"},
        {{"messages", "move", "all"}, 1, banner, "MOVE needs a lower, an upper and a destination"},
        {{"files", "move", "1", "2"}, 1, banner, "MOVE needs a lower, an upper and a destination"},
        {{"messages", "sort", "0", "5"}, 1, banner, "Zelmor: area numbers start at 1\n"},
        {{"messages", "move", "1", "2", "0"}, 1, banner, "Zelmor: area numbers start at 1\n"},
        {{"messages", "sort", "abc", "5"}, 1, banner, "Zelmor: \"abc\" is not an area number"},
        {{"messages", "move", "5", "8", "65537"},
         1,
         banner,
         "Zelmor: \"65537\" is not an area number; area numbers are whole numbers from 1 to "
         "65535, or -1 for the last area\n"},
        {{"messages", "areas", "x"}, 1, banner, "Zelmor: \"x\" is not an area number"},
        {{"messages", "move", "1", "3", "10", "--dry-run"},
         1,
         banner,
         "Zelmor: extra word \"--dry-run\"" + hint},
        {{"messages", "areas", "all", "-v"}, 1, banner, "Zelmor: extra word \"-v\"" + hint},
    };
    for (const ConsoleCase& row : cases) {
        // A new Host for each row, so that a file changed or left by one command line cannot
        // affect the checks on the next.
        const Host host;
        const std::string before = read_file_bytes(host.system.path / "MESSAGES.RA");
        const ToolResult result = host.run(row.words);
        // Brackets keep empty words and word boundaries visible in a failure message: the words ""
        // and "areas" read as `[][areas]`.
        std::string described;
        for (const std::string& word : row.words)
            described += "[" + word + "]";
        EXPECT_EQ(result.status, row.status) << described;
        EXPECT_EQ(result.output, row.output) << described;
        // The empty case needs its own branch, because searching for an empty string succeeds in
        // any text and would let an unexpected error pass.
        if (row.error_contains.empty())
            EXPECT_EQ(result.error, "") << described;
        else
            EXPECT_NE(result.error.find(row.error_contains), std::string::npos)
                << described << ": " << result.error;
        // The file must be unchanged after successful rows as well as refused ones.
        EXPECT_EQ(read_file_bytes(host.system.path / "MESSAGES.RA"), before) << described;
        EXPECT_FALSE(std::filesystem::exists(host.working.path / "MAREAS.RA")) << described;
    }
}

// Letter case in the words makes no difference, and a trailing ALL gives the same listing as no
// range at all.
TEST(EndToEnd, ListingIsByteExactForBothKinds) {
    const struct {
        std::vector<std::string> words;
        const char* listing;
        // The other kind's listing, which must not appear.
        const char* untouched;
    } cases[] = {
        {{"MESSAGES", "AREAS"}, "MAREAS.RA", "FAREAS.RA"},
        {{"messages", "areas"}, "MAREAS.RA", "FAREAS.RA"},
        {{"Messages", "Areas", "all"}, "MAREAS.RA", "FAREAS.RA"},
        {{"FILES", "AREAS"}, "FAREAS.RA", "MAREAS.RA"},
    };
    for (const auto& row : cases) {
        // The rows cannot share a Host: the FILES row requires that MAREAS.RA be absent, and the
        // MESSAGES rows before it each write one.
        const Host host;
        const ToolResult result = host.run(row.words);
        EXPECT_EQ(result.status, 0) << row.listing;
        EXPECT_EQ(result.output, banner);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(read_file_bytes(host.working.path / row.listing), sample_listing);
        EXPECT_FALSE(std::filesystem::exists(host.working.path / row.untouched));
    }
}

// These steps share one Host and build on each other, so their order matters: each listing is
// written over what the step before left.
TEST(EndToEnd, ListingEdgeCases) {
    const Host host;
    // Must come through whole; a listing that shortened or padded names would fail the comparison
    // below.
    const std::string long_name(60, 'L');
    write_area_file(host.system.path / "MESSAGES.RA", message_areas,
                    {"", "", "Third", long_name, ""});
    // A listing already exists before the first run, and the second run then meets the first one's
    // result. Appending, or leaving old text behind, would break the exact comparison.
    write_file_bytes(host.working.path / "MAREAS.RA", "an old, longer listing\r\n\r\n\r\n");
    EXPECT_EQ(host.run({"messages", "areas"}).status, 0);
    EXPECT_EQ(host.run({"messages", "areas"}).status, 0);
    EXPECT_EQ(read_file_bytes(host.working.path / "MAREAS.RA"),
              "3 Third\r\n4 " + long_name + "\r\n");

    // With only unnamed areas there is nothing to list, yet the run succeeds with an empty
    // listing.
    write_area_file(host.system.path / "FILES.RA", file_areas, {"", ""});
    EXPECT_EQ(host.run({"files", "areas"}).status, 0);
    EXPECT_EQ(read_file_bytes(host.working.path / "FAREAS.RA"), "");

    // An area file of zero bytes is taken as one with no areas, not as an error.
    write_file_bytes(host.system.path / "FILES.RA", "");
    EXPECT_EQ(host.run({"files", "areas"}).status, 0);
    EXPECT_EQ(read_file_bytes(host.working.path / "FAREAS.RA"), "");
}

// Area 5 to 7 reversed is a valid pair of numbers in the wrong order, so the complete listing is
// written before the run fails. A word that is no number at all, as in `messages areas x` above,
// is refused before any listing exists.
TEST(EndToEnd, RangeWordsAfterTheListingAreCheckedOnceItIsWritten) {
    const Host host;
    const ToolResult result = host.run({"messages", "areas", "7", "5"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, banner + "Lower area less than upper\n");
    EXPECT_EQ(read_file_bytes(host.working.path / "MAREAS.RA"), sample_listing);
}

// The line that follows a failed open: the full path the tool tried.
std::string tried(const std::filesystem::path& path) {
    return "Zelmor: the path tried was " + path_for_tool(path) + "\n";
}

// A missing area file and a mistyped RA read alike in the report of the open; the lines after
// it tell them apart.
TEST(EndToEnd, FailedOpensNameThePathTriedAndWhatIsWrongWithRa) {
    const Host host;
    const std::filesystem::path missing = host.system.path / "missing";
    // A regular file used as RA, so that the path tried runs through something that is not a
    // folder.
    const std::filesystem::path a_file = host.system.path / "MESSAGES.RA";
    struct Row {
        std::filesystem::path ra;
        std::string error;
    };
    const std::string not_found = "Error opening MESSAGES.RA: No such file or directory\n";
    // The C runtime on Windows reports this path as missing, where POSIX systems have a separate
    // error for it; only the last line of the report then tells the two rows apart there.
    const std::string not_a_folder =
        tool_runs_on_windows() ? not_found : "Error opening MESSAGES.RA: Not a directory\n";
    const Row rows[] = {
        {missing, not_found + tried(missing / "MESSAGES.RA") + "Zelmor: RA names " +
                      path_for_tool(missing) + ", which does not exist\n"},
        {a_file, not_a_folder + tried(a_file / "MESSAGES.RA") + "Zelmor: RA names " +
                     path_for_tool(a_file) + ", which is not a folder\n"},
    };
    for (const Row& row : rows) {
        // The first list spells out its type because the element type of the braced list is
        // deduced from it; bare inner braces alone could not be deduced.
        for (const std::vector<std::string>& words : {std::vector<std::string>{"messages", "areas"},
                                                      {"messages", "sort", "all"},
                                                      {"messages", "move", "1", "2", "4"}}) {
            // Calls `run_tool` directly because `Host::run` always passes the Host's own system
            // directory as RA.
            const ToolResult result = run_tool({.words = words,
                                                .system_directory = row.ra,
                                                .working_directory = host.working.path});
            EXPECT_EQ(result.status, 1) << words[1];
            EXPECT_EQ(result.output, banner) << words[1];
            EXPECT_EQ(result.error, row.error) << words[1];
        }
    }
    // Checked once after all six runs: none may leave a listing or any other file in the working
    // directory.
    EXPECT_EQ(names_in(host.working.path), std::vector<std::string>{});
}

TEST(EndToEnd, ListingFailuresAreReportedAndLeaveAnEarlierListing) {
    const Host host;
    // RA still names a real folder here, so the expected report stops after the path tried, with
    // no line about RA.
    std::filesystem::remove(host.system.path / "MESSAGES.RA");
    write_file_bytes(host.working.path / "MAREAS.RA", "1 Kept\r\n");
    ToolResult result = host.run({"messages", "areas"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, banner);
    EXPECT_EQ(result.error, "Error opening MESSAGES.RA: No such file or directory\n" +
                                tried(host.system.path / "MESSAGES.RA"));
    EXPECT_EQ(read_file_bytes(host.working.path / "MAREAS.RA"), "1 Kept\r\n");

    // A directory under the listing's name makes the listing fail to open while FILES.RA is still
    // readable, so the path tried is now in the working directory.
    std::filesystem::create_directory(host.working.path / "FAREAS.RA");
    result = host.run({"files", "areas"});
    EXPECT_EQ(result.status, 1);
    // Windows refuses to open a directory as a file with access denied, not "is a directory".
    const std::string directory_failure =
        tool_runs_on_windows() ? "Permission denied" : "Is a directory";
    EXPECT_EQ(result.error, "Error opening FAREAS.RA: " + directory_failure + "\n" +
                                tried(host.working.path / "FAREAS.RA"));

    // Leaving out `.system_directory` runs the tool with RA unset. The directory called FAREAS.RA
    // is still in the way, but only RA is reported, so RA is checked before the listing is opened.
    result = run_tool({.words = {"files", "areas"}, .working_directory = host.working.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, banner);
    EXPECT_EQ(result.error, "Zelmor: RA is not set; set RA to the host's system directory\n");
}

// Only a POSIX environment readily holds an empty variable: on Windows, "set RA=" removes it.
TEST(ToolOnLinux, EmptyRaIsToldApartFromAnUnsetOne) {
    const Host host;
    const std::string before = read_file_bytes(host.system.path / "MESSAGES.RA");
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"messages", "areas"}, {"messages", "move", "1", "2", "4"}}) {
        // `raw_system_directory` is used here to set RA to an empty value, where leaving the field
        // out gives the "not set" message tested above.
        const ToolResult result = run_tool(
            {.words = words, .raw_system_directory = "", .working_directory = host.working.path});
        EXPECT_EQ(result.status, 1) << words[1];
        EXPECT_EQ(result.output, banner) << words[1];
        EXPECT_EQ(result.error, "Zelmor: RA is empty; set RA to the host's system directory\n")
            << words[1];
    }
    EXPECT_EQ(read_file_bytes(host.system.path / "MESSAGES.RA"), before);
    EXPECT_FALSE(std::filesystem::exists(host.working.path / "MAREAS.RA"));
}

// A file size limit stands for a full disk; only Linux has one to set.
TEST(ToolOnLinux, ListingThatCannotBeWrittenIsAFailureAndKeepsTheEarlierOne) {
    const Host host;
    // A listing of about 2 KB, under a limit above what the console streams receive.
    write_area_file(host.system.path / "MESSAGES.RA", message_areas,
                    std::vector<std::string>(100, "Long enough area name"));
    write_file_bytes(host.working.path / "MAREAS.RA", "1 Kept\r\n");
    const ToolResult result = run_tool({.words = {"messages", "areas"},
                                        .system_directory = host.system.path,
                                        .working_directory = host.working.path,
                                        .file_size_limit = 512});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, "Error writing MAREAS.RA: File too large\n");
    // The failed run must also clear away any partly written file it made, under whatever name.
    EXPECT_EQ(names_in(host.working.path), std::vector<std::string>{"MAREAS.RA"});
    // The old bytes survive only if the earlier listing is not truncated or overwritten before the
    // new one has been written in full.
    EXPECT_EQ(read_file_bytes(host.working.path / "MAREAS.RA"), "1 Kept\r\n");
}

} // namespace
