// Bad input of every sort run on the executable: broken or odd area files, a system directory
// that is missing, a file or read-only, and odd command words. Each case must end in its
// documented result or in a clear message with a failure status; never in a crash, a sanitizer
// report, or an area file changed by a run that failed.
#include "tests/support/area_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Areas 1 to 6, out of order, with areas 2 and 6 empty. The expected listings, sorted orders and
// moves below are worked out from this list, as are the upper limits 7 and 8, so a change here
// changes those rows too.
const std::vector<std::string> host_names = {"General", "", "Local Sales", "zeta", "Alpha", ""};

// One case's own area file, in a system directory apart from the working directory where listings
// appear. The order of the members matters: area_path is built from system and kind, and ra_path
// from system, so those two must be declared first.
struct BadHost {
    TemporaryDirectory system;
    TemporaryDirectory working;
    const AreaKind& kind;
    fs::path area_path;
    // Where RA points; the system directory unless a case moves it.
    fs::path ra_path;

    explicit BadHost(const AreaKind& area_kind)
        : kind(area_kind), area_path(system.path / kind.area_file_name), ra_path(system.path) {
        write_area_file(area_path, kind, host_names);
    }

    // Rewrites the area file with one record whose length byte is given.
    void write_length_byte(unsigned length_byte) const {
        // As many N's as the whole record has bytes, more than fit after name_offset, so a length
        // byte of 255 still finds only N's up to the record's end.
        const std::string name(kind.record_size, 'N');
        write_file_bytes(area_path, make_area_file(kind, {"Before"}) +
                                        make_area_record_with_length(kind, name, length_byte,
                                                                     HostBytes::Patterned, 2) +
                                        make_area_file(kind, {"After"}));
    }
};

// Each value is run by one test at the end of the file. PermissionBits also makes run_case change
// the user when the tests run as root.
enum class Portability { Portable, PosixOnly, PermissionBits };

using ResultCheck = std::function<void(const BadHost&, const std::string&)>;

// One row, run once for each area kind. Words must hold at least one entry, since run_case names
// the row by words[0]; an empty prepare, message or check is skipped.
struct BadInputCase {
    std::string description;
    // The words after the kind's command word.
    std::vector<std::string> words;
    // Called on the fresh host before its area file is read as the old state, so damage done here
    // counts as the state that a failed run must leave alone.
    std::function<void(BadHost&)> prepare;
    // The exact exit status. Anything but 0 also brings the check that the area file is unchanged,
    // and leaves the row's own check uncalled.
    int status;
    // Part of what the run prints (either stream); "RA_FILE" stands for the area file's name.
    std::string message;
    // For a run that succeeds: checks of its documented result, given the old area file.
    ResultCheck check;
    Portability portability = Portability::Portable;
};

std::string with_file_name(std::string text, const AreaKind& kind) {
    const std::string placeholder = "RA_FILE";
    // Each search starts again from the front of the text, so the loop ends only because no area
    // file name holds the placeholder itself.
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder))
        text.replace(at, placeholder.size(), kind.area_file_name);
    return text;
}

// Permission bits do not stop root, so where the tests run as root the rows that rest on them
// run the tool as this user, who is given the host's folders first.
constexpr unsigned unprivileged_user = 4242;

// Changes the owner but not the mode bits, so owner bits set by a row's prepare then bind the new
// user. It uses lchown, which changes a symbolic link itself and not its target. A failure aborts,
// as the run would otherwise test the wrong rights.
void give_to_unprivileged_user(const fs::path& folder) {
    const auto give = [](const fs::path& path) {
        if (::lchown(path.c_str(), unprivileged_user, unprivileged_user) != 0)
            std::abort();
    };
    give(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        give(entry.path());
}

// Builds a new host for the row, damages it, runs the tool and compares the outcome. Nothing
// carries over between rows or kinds, so a row may delete files or take away rights freely.
void run_case(const BadInputCase& row, const AreaKind& kind) {
    BadHost host(kind);
    if (row.prepare)
        row.prepare(host);
    // Read after prepare and before the run. Where prepare removed the file or put a directory in
    // its place there are no bytes to compare, so the later check for an unchanged file is left
    // out.
    const bool had_area_file = fs::is_regular_file(host.area_path);
    const std::string before = had_area_file ? read_file_bytes(host.area_path) : "";
    std::vector<std::string> words = {std::string(kind.command_word)};
    words.insert(words.end(), row.words.begin(), row.words.end());
    ToolRun run = {
        .words = words, .system_directory = host.ra_path, .working_directory = host.working.path};
    // Done last before the run, since prepare and the reading above need the rights of the test's
    // own user. The working folder is given away too, as the listing is written there.
    if (row.portability == Portability::PermissionBits && ::geteuid() == 0) {
        give_to_unprivileged_user(host.system.path);
        give_to_unprivileged_user(host.working.path);
        run.run_as = RunAs{unprivileged_user, unprivileged_user, {}};
    }
    const ToolResult result = run_tool(run);
    SCOPED_TRACE(std::string(kind.command_word) + " " + row.words[0] + ": " + row.description);
    EXPECT_FALSE(result.killed_by_signal) << result.status;
    // A sanitizer report can hide behind an expected status: a failing row already expects 1, and
    // the undefined-behavior sanitizer by default prints "runtime error" and lets the program go
    // on. So the error text is searched as well.
    EXPECT_EQ(result.error.find("Sanitizer"), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find("runtime error"), std::string::npos) << result.error;
    EXPECT_EQ(result.status, row.status) << result.output << result.error;
    if (!row.message.empty()) {
        // The streams are joined because a row does not say which one carries its message: "Upper
        // too large", for one, goes to standard output, and most refusals go to standard error.
        EXPECT_NE((result.output + result.error).find(with_file_name(row.message, kind)),
                  std::string::npos)
            << result.output << result.error;
    }
    // Compares every byte, not just the names, so a failed run that rewrote host bytes or the
    // file's length is caught too.
    if (result.status != 0 && had_area_file) {
        EXPECT_EQ(read_file_bytes(host.area_path), before) << "a failed run changed the area file";
    }
    if (result.status == 0 && row.check)
        row.check(host, before);
}

// Rows of another portability are skipped silently, so a row runs only in the test that asks for
// its value.
void run_cases(const std::vector<BadInputCase>& rows, Portability portability) {
    for (const BadInputCase& row : rows) {
        if (row.portability != portability)
            continue;
        for (const AreaKind* kind : area_kinds())
            run_case(row, *kind);
    }
}

// These texts include their line end, so a match also shows that nothing follows on the same line.
const std::string area_zero = "Zelmor: area numbers start at 1\n";
const std::string lower_above_upper = "Lower area less than upper\n";
const std::string upper_too_large = "Upper too large\n";

// The word is expected exactly as typed between the quotes, as in "2 5" with its inner blank or
// the empty word as "".
std::string not_a_number(const std::string& word) {
    return "Zelmor: \"" + word + "\" is not an area number";
}

// Expects one entry per record in file order, with "" for an empty area, so the number of areas is
// checked along with their order. The names are captured by value, because the check runs after
// the function that built the row has returned.
ResultCheck names_are(std::vector<std::string> names) {
    return [names](const BadHost& host, const std::string&) {
        EXPECT_EQ(area_names_of(host.kind, read_file_bytes(host.area_path)), names);
    };
}

// Compares the whole listing, CR LF line ends included, and looks for it in the working directory,
// not where RA points.
ResultCheck listing_is(std::string listing) {
    return [listing](const BadHost& host, const std::string&) {
        EXPECT_EQ(read_file_bytes(host.working.path / host.kind.listing_file_name), listing);
    };
}

// Empty areas 2 and 6 get no line, but the others keep their own numbers, so Local Sales is 3 and
// not 2.
const std::string host_listing = "1 General\r\n3 Local Sales\r\n4 zeta\r\n5 Alpha\r\n";

// The cases every operation meets alike: the area file missing, a directory or unreadable, and
// RA naming a missing folder or a file.
std::vector<BadInputCase> file_cases(const std::vector<std::string>& words) {
    // The file is removed but its folder stays; the row for a missing folder expects the same
    // message, as the system gives the same error for both.
    const auto remove_area_file = [](BadHost& host) { fs::remove(host.area_path); };
    // The row using this expects only the file's name in the message, since the step at which
    // opening or reading a directory fails, and its wording, are left open.
    const auto directory_at_area_file = [](BadHost& host) {
        fs::remove(host.area_path);
        fs::create_directory(host.area_path);
    };
    const auto unreadable = [](BadHost& host) { fs::permissions(host.area_path, fs::perms::none); };
    const std::string missing = "Error opening RA_FILE: No such file or directory";
    return {
        {"area file missing", words, remove_area_file, 1, missing},
        {"area file is a directory",
         words,
         directory_at_area_file,
         1,
         "RA_FILE",
         {},
         Portability::PosixOnly},
        {"area file unreadable",
         words,
         unreadable,
         1,
         "Error opening RA_FILE: Permission denied",
         {},
         Portability::PermissionBits},
        {"RA names a missing folder", words,
         [](BadHost& host) { host.ra_path = host.system.path / "missing"; }, 1, missing},
        {"RA names a file", words, [](BadHost& host) { host.ra_path = host.area_path; }, 1,
         "Error opening RA_FILE"},
    };
}

// A cut-off last record, and RA naming a folder that cannot be written to.
std::vector<BadInputCase> shape_cases(const std::vector<std::string>& words, int status,
                                      const std::string& cut_off_message, ResultCheck cut_off_check,
                                      const std::string& read_only_message,
                                      ResultCheck read_only_check) {
    // Leaves General, the empty area and 17 bytes of Local Sales: 465 bytes for messages (2 * 224
    // + 17) and 353 for files. A sort or move refuses the remainder of 17, while a listing shows
    // the whole records and so only "1 General".
    const auto cut_off = [](BadHost& host) {
        fs::resize_file(host.area_path, 2 * host.kind.record_size + 17);
    };
    // The folder can still be entered and its files read, but no file can be made in it. A sort or
    // move therefore fails at its temp file, while a listing succeeds, as it is written to the
    // working directory.
    const auto read_only = [](BadHost& host) {
        fs::permissions(host.system.path, fs::perms::owner_read | fs::perms::owner_exec);
    };
    // Only the file loses its write bits; its folder stays writable, so a rename over the file
    // would still succeed. The refusal has to come from opening the file itself.
    const auto read_only_file = [](BadHost& host) {
        fs::permissions(host.area_path,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    };
    // A listing only reads the area file; a rebuild is refused as writing in place would be.
    const std::string read_only_file_message =
        status == 0 ? "" : "Error opening RA_FILE: Permission denied";
    // Status 0 stands for a listing, which must come out complete. With status 1 the check stays
    // empty, and run_case's comparison of the old and new bytes does the work.
    ResultCheck read_only_file_check = status == 0 ? listing_is(host_listing) : ResultCheck{};
    return {
        {"area file read-only", words, read_only_file, status, read_only_file_message,
         std::move(read_only_file_check), Portability::PermissionBits},
        {"area file cut off inside a record", words, cut_off, status, cut_off_message,
         std::move(cut_off_check)},
        {"RA names a read-only folder", words, read_only, status, read_only_message,
         std::move(read_only_check), Portability::PermissionBits},
    };
}

// Areas Before, one whose length byte is given (its name bytes all N), and After.
std::vector<BadInputCase> length_byte_cases(const std::vector<std::string>& words,
                                            const std::function<ResultCheck(unsigned)>& check_of) {
    std::vector<BadInputCase> cases;
    // 0 makes the middle area empty, 45 and 46 are ordinary lengths next to each other, and 255
    // reaches past the end of both kinds of record. Each row must succeed, so check_of supplies
    // what the result should be for its length.
    for (const unsigned length : {0u, 45u, 46u, 255u})
        cases.push_back({"length byte " + std::to_string(length), words,
                         [length](BadHost& host) { host.write_length_byte(length); }, 0, "",
                         check_of(length)});
    return cases;
}

// The name a length byte gives to the middle area of length_byte_cases: cut at the record's end.
std::string long_name(const BadHost& host, unsigned length) {
    // For 255 this gives 219 N's in a message record and 163 in a file record; 0, 45 and 46 fit
    // both kinds and are not cut.
    return std::string(std::min<std::size_t>(length, host.kind.record_size - name_offset), 'N');
}

std::vector<BadInputCase> areas_cases() {
    const std::vector<std::string> words = {"areas"};
    std::vector<BadInputCase> cases = file_cases(words);
    for (BadInputCase& row :
         shape_cases(words, 0, "", listing_is("1 General\r\n"), "", listing_is(host_listing)))
        cases.push_back(std::move(row));
    // The outer lambda is called once per length while the rows are built, and the inner one runs
    // after the tool. The length is captured by value to last until then.
    for (BadInputCase& row : length_byte_cases(words, [](unsigned length) -> ResultCheck {
             return [length](const BadHost& host, const std::string& before) {
                 // A middle area of length 0 has no line at all, yet After is still listed as 3.
                 const std::string middle =
                     length == 0 ? "" : "2 " + long_name(host, length) + "\r\n";
                 listing_is("1 Before\r\n" + middle + "3 After\r\n")(host, before);
             };
         }))
        cases.push_back(std::move(row));
    cases.push_back(
        {"a word after AREAS that is no number", {"areas", "x"}, {}, 1, not_a_number("x")});
    // The first bad word is the one reported, so the huge second number never shows. Unlike -1,
    // which the sort and move rows take as a number, -5 counts as no number.
    cases.push_back({"negative and huge numbers after AREAS",
                     {"areas", "-5", "99999999999"},
                     {},
                     1,
                     not_a_number("-5")});
    cases.push_back({"a range after AREAS refused once the listing is made",
                     {"areas", "5", "2"},
                     {},
                     1,
                     lower_above_upper});
    cases.push_back({"empty operation word", {""}, {}, 1, "unknown operation \"\""});
    // An operation word keeps its blanks and so fails to match, whereas number words may have
    // blanks around them, as rows of the sort and move cases show.
    cases.push_back(
        {"operation word with a blank", {"areas "}, {}, 1, "unknown operation \"areas \""});
    return cases;
}

// The host's areas are General, an empty area, Local Sales, zeta, Alpha and an empty area.
std::vector<BadInputCase> sort_cases() {
    const std::vector<std::string> words = {"sort", "all"};
    std::vector<BadInputCase> cases = file_cases(words);
    for (BadInputCase& row : shape_cases(words, 1, "is not a whole number of", {},
                                         "Error opening temp file: Permission denied", {}))
        cases.push_back(std::move(row));
    // One expected order suits all four lengths. Names of N's sort after After and Before, and
    // with length 0 the area is empty and goes behind the named ones, which gives "" in the same
    // last place.
    for (BadInputCase& row : length_byte_cases(words, [](unsigned length) -> ResultCheck {
             return [length](const BadHost& host, const std::string& before) {
                 names_are({"After", "Before", long_name(host, length)})(host, before);
             };
         }))
        cases.push_back(std::move(row));
    // The tab is in the second name, and the message counts areas from 1, so it must name area 2.
    const auto control_character = [](BadHost& host) {
        write_area_file(host.area_path, host.kind, {"General", "Tab\tName", "Alpha"});
    };
    // With 6 areas, upper 7 is one past the end: it passes the first limit of count + 1 and fails
    // the later range check with errno cleared, hence "Error 0". Upper 8 exceeds 7 and is refused
    // at once. As an upper, -1 means the last area, so 2 to -1 sorts areas 2 to 6 into Alpha,
    // Local Sales, zeta and two empty areas while General stays. For 2 to 4, Local Sales and zeta
    // move up and the empty area follows them.
    const std::vector<BadInputCase> more = {
        {"a control character in a name", words, control_character, 1,
         "area 2 has a control character in its name"},
        {"a lower that is no number", {"sort", "x", "5"}, {}, 1, not_a_number("x")},
        {"an upper that is no number", {"sort", "1", "x"}, {}, 1, not_a_number("x")},
        {"empty words", {"sort", "", ""}, {}, 1, not_a_number("")},
        {"a negative lower", {"sort", "-1", "5"}, {}, 1, lower_above_upper},
        {"a negative upper, the last area",
         {"sort", "2", "-1"},
         {},
         0,
         "",
         names_are({"General", "Alpha", "Local Sales", "zeta", "", ""})},
        {"an upper one past the last area",
         {"sort", "1", "7"},
         {},
         1,
         "Message area out of range: Error 0\n"},
        {"an upper two past the last area", {"sort", "1", "8"}, {}, 1, upper_too_large},
        {"a huge upper", {"sort", "1", "70000"}, {}, 1, not_a_number("70000")},
        {"an upper a letter off a number", {"sort", "1", "1O"}, {}, 1, not_a_number("1O")},
        {"numbers with blanks around them",
         {"sort", " 2", "4 "},
         {},
         0,
         "",
         names_are({"General", "Local Sales", "zeta", "", "Alpha", ""})},
        {"a word after ALL", {"sort", "all", "-n"}, {}, 1, "Zelmor: extra word \"-n\""},
        {"a word after word 5",
         {"sort", "2", "4", "6", "--dry-run"},
         {},
         1,
         "Zelmor: extra word \"--dry-run\""},
        {"the word ALL with a blank",
         {"sort", "all "},
         {},
         1,
         "SORT needs ALL, or a lower and an upper area number"},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

std::vector<BadInputCase> move_cases() {
    // The numbers are lower, upper and destination: areas 1 and 2 would go to 4 and 5, which lie
    // inside the host's six areas.
    const std::vector<std::string> words = {"move", "1", "2", "4"};
    std::vector<BadInputCase> cases = file_cases(words);
    for (BadInputCase& row : shape_cases(words, 1, "is not a whole number of", {},
                                         "Error opening temp file: Permission denied", {}))
        cases.push_back(std::move(row));
    // MOVE 2 2 3: area 2 becomes area 3 whole, and area 2 an empty copy of area 1.
    const ResultCheck second_moved_to_third = [](const BadHost& host, const std::string& before) {
        const std::string now = read_file_bytes(host.area_path);
        const std::size_t size = host.kind.record_size;
        // ASSERT and not EXPECT, because substr throws when its start lies past the end of a
        // shorter file. The assertion returns from the lambda, which it can do only where the
        // return type is void.
        ASSERT_EQ(now.size(), before.size());
        // Compares whole records, so the odd length byte must arrive unchanged and not cut down to
        // what fits the record.
        EXPECT_EQ(now.substr(2 * size, size), before.substr(size, size));
        EXPECT_EQ(area_names_of(host.kind, now)[1], "");
    };
    // The check compares the new file with the old one and never needs the length. It is returned
    // as a copy, so the rows hold no reference to the local variable.
    for (BadInputCase& row :
         length_byte_cases({"move", "2", "2", "3"},
                           [&](unsigned) -> ResultCheck { return second_moved_to_third; }))
        cases.push_back(std::move(row));
    const std::string past_the_last = "past area 65534; nothing was changed";
    // A move has no last-area marker: upper -1 is too large, and so is 7 with 6 areas. Two areas
    // sent to 65534 would end at 65535, one past the limit. Moving 2 and 3 to 1 overlaps: area 1
    // becomes the empty area, area 2 is both source and target and ends as Local Sales, and only
    // area 3 is left empty.
    const std::vector<BadInputCase> more = {
        {"a lower that is no number", {"move", "x", "2", "4"}, {}, 1, not_a_number("x")},
        {"a destination that is no number", {"move", "1", "2", "x"}, {}, 1, not_a_number("x")},
        {"an empty lower", {"move", "", "2", "4"}, {}, 1, not_a_number("")},
        {"a destination of 0", {"move", "1", "2", "0"}, {}, 1, area_zero},
        {"a negative lower", {"move", "-1", "2", "4"}, {}, 1, lower_above_upper},
        {"a negative upper", {"move", "1", "-1", "4"}, {}, 1, upper_too_large},
        {"a negative destination", {"move", "1", "2", "-1"}, {}, 1, past_the_last},
        {"a word after the destination",
         {"move", "1", "2", "4", "--dry-run"},
         {},
         1,
         "Zelmor: extra word \"--dry-run\""},
        {"a block that would end past area 65534",
         {"move", "1", "2", "65534"},
         {},
         1,
         past_the_last},
        {"an upper past the last area", {"move", "5", "7", "1"}, {}, 1, upper_too_large},
        {"a huge upper", {"move", "1", "70000", "4"}, {}, 1, not_a_number("70000")},
        {"a huge destination, which would wrap to area 1",
         {"move", "2", "3", "4294967297"},
         {},
         1,
         not_a_number("4294967297")},
        {"numbers with blanks around them",
         {"move", " 2", "3 ", "\t1"},
         {},
         0,
         "",
         names_are({"", "Local Sales", "", "zeta", "Alpha", ""})},
        {"a number word with a blank inside",
         {"move", "1", "2 5", "4"},
         {},
         1,
         not_a_number("2 5")},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

// Every test builds the full list anew and lets run_cases filter it, so a new row needs only its
// portability value to reach the right test.
std::vector<BadInputCase> all_bad_input_cases() {
    std::vector<BadInputCase> cases = areas_cases();
    for (auto* more : {&sort_cases, &move_cases}) {
        for (BadInputCase& row : more())
            cases.push_back(std::move(row));
    }
    return cases;
}

// This suite name differs from that of the two tests below, so a test filter can pick the portable
// rows alone.
TEST(EndToEndBadInput, PortableCasesEndInTheirResultOrAClearFailure) {
    run_cases(all_bad_input_cases(), Portability::Portable);
}

// These rows put a directory in the area file's place, once for each operation.
TEST(BadInput, PosixCasesEndInTheirResultOrAClearFailure) {
    run_cases(all_bad_input_cases(), Portability::PosixOnly);
}

// These rows need a user whom permission bits stop, so under root the tool runs as the
// unprivileged user, and otherwise as the user running the tests.
TEST(BadInput, PermissionCasesEndInTheirResultOrAClearFailure) {
    run_cases(all_bad_input_cases(), Portability::PermissionBits);
}

} // namespace
