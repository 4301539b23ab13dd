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

const std::vector<std::string> host_names = {"General", "", "Local Sales", "zeta", "Alpha", ""};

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
        const std::string name(kind.record_size, 'N');
        write_file_bytes(area_path, make_area_file(kind, {"Before"}) +
                                        make_area_record_with_length(kind, name, length_byte,
                                                                     HostBytes::Patterned, 2) +
                                        make_area_file(kind, {"After"}));
    }
};

enum class Portability { Portable, PosixOnly, NotAsRoot };

struct BadInputCase {
    const char* description;
    // The words after the kind's command word.
    std::vector<std::string> words;
    std::function<void(BadHost&)> prepare;
    int status;
    // Part of what the run prints (either stream); "RA_FILE" stands for the area file's name.
    std::string message;
    // For a run that succeeds: checks of its documented result, given the old area file.
    std::function<void(const BadHost&, const std::string&)> check;
    Portability portability = Portability::Portable;
};

std::string with_file_name(std::string text, const AreaKind& kind) {
    const std::string placeholder = "RA_FILE";
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder))
        text.replace(at, placeholder.size(), kind.area_file_name);
    return text;
}

std::string listing_of(const BadHost& host) {
    return read_file_bytes(host.working.path / host.kind.listing_file_name);
}

void expect_listing(const BadHost& host, const std::string& listing) {
    EXPECT_EQ(listing_of(host), listing);
}

void run_case(const BadInputCase& row, const AreaKind& kind) {
    BadHost host(kind);
    if (row.prepare)
        row.prepare(host);
    const bool had_area_file = fs::is_regular_file(host.area_path);
    const std::string before = had_area_file ? read_file_bytes(host.area_path) : "";
    std::vector<std::string> words = {std::string(kind.command_word)};
    words.insert(words.end(), row.words.begin(), row.words.end());
    const ToolResult result = run_tool(
        {.words = words, .system_directory = host.ra_path, .working_directory = host.working.path});
    SCOPED_TRACE(std::string(kind.command_word) + ": " + row.description);
    EXPECT_FALSE(result.killed_by_signal) << result.status;
    EXPECT_EQ(result.error.find("Sanitizer"), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find("runtime error"), std::string::npos) << result.error;
    EXPECT_EQ(result.status, row.status) << result.output << result.error;
    if (!row.message.empty()) {
        EXPECT_NE((result.output + result.error).find(with_file_name(row.message, kind)),
                  std::string::npos)
            << result.output << result.error;
    }
    if (result.status != 0 && had_area_file) {
        EXPECT_EQ(read_file_bytes(host.area_path), before) << "a failed run changed the area file";
    }
    if (result.status == 0 && row.check)
        row.check(host, before);
}

void run_cases(const std::vector<BadInputCase>& rows, Portability portability) {
    for (const BadInputCase& row : rows) {
        if (row.portability != portability)
            continue;
        for (const AreaKind* kind : area_kinds())
            run_case(row, *kind);
    }
}

const std::string host_listing = "1 General\r\n3 Local Sales\r\n4 zeta\r\n5 Alpha\r\n";

std::string length_byte_listing(const AreaKind& kind, std::size_t name_length) {
    return "1 Before\r\n2 " + std::string(std::min(name_length, kind.record_size - 5), 'N') +
           "\r\n3 After\r\n";
}

std::string record_of(const BadHost& host, const std::string& file_bytes, std::size_t area) {
    return file_bytes.substr((area - 1) * host.kind.record_size, host.kind.record_size);
}

// MOVE 2 2 3 on three areas: area 2 becomes area 3 whole, and area 2 an empty copy of area 1.
void expect_second_area_moved_to_third(const BadHost& host, const std::string& before) {
    const std::string now = read_file_bytes(host.area_path);
    ASSERT_EQ(now.size(), before.size());
    EXPECT_EQ(record_of(host, now, 3), record_of(host, before, 2));
    EXPECT_EQ(area_names_of(host.kind, now)[1], "");
}

std::function<void(const BadHost&, const std::string&)> names_are(std::vector<std::string> names) {
    return [names](const BadHost& host, const std::string&) {
        EXPECT_EQ(area_names_of(host.kind, read_file_bytes(host.area_path)), names);
    };
}

// Bad input for MOVE; the host's areas are General, an empty area, Local Sales, zeta, Alpha and
// another empty area.
std::vector<BadInputCase> bad_move_cases() {
    const std::string area_zero = "Zelmor: area numbers start at 1\n";
    const auto length_byte = [](unsigned length) {
        return [length](BadHost& host) { host.write_length_byte(length); };
    };
    return {
        {"MOVE: area file missing",
         {"move", "1", "2", "4"},
         [](BadHost& host) { fs::remove(host.area_path); },
         1,
         "Error opening RA_FILE: No such file or directory"},
        {"MOVE: area file is a directory",
         {"move", "1", "2", "4"},
         [](BadHost& host) {
             fs::remove(host.area_path);
             fs::create_directory(host.area_path);
         },
         1,
         "RA_FILE",
         {},
         Portability::PosixOnly},
        {"MOVE: area file unreadable",
         {"move", "1", "2", "4"},
         [](BadHost& host) { fs::permissions(host.area_path, fs::perms::none); },
         1,
         "Error opening RA_FILE: Permission denied",
         {},
         Portability::NotAsRoot},
        {"MOVE: area file truncated in a record",
         {"move", "1", "2", "4"},
         [](BadHost& host) { fs::resize_file(host.area_path, 2 * host.kind.record_size + 17); },
         1,
         "is not a whole number of records"},
        {"MOVE: length byte 0",
         {"move", "2", "2", "3"},
         length_byte(0),
         0,
         "",
         expect_second_area_moved_to_third},
        {"MOVE: length byte 45",
         {"move", "2", "2", "3"},
         length_byte(45),
         0,
         "",
         expect_second_area_moved_to_third},
        {"MOVE: length byte 46",
         {"move", "2", "2", "3"},
         length_byte(46),
         0,
         "",
         expect_second_area_moved_to_third},
        {"MOVE: length byte 255",
         {"move", "2", "2", "3"},
         length_byte(255),
         0,
         "",
         expect_second_area_moved_to_third},
        {"MOVE: RA names a missing folder",
         {"move", "1", "2", "4"},
         [](BadHost& host) { host.ra_path = host.system.path / "missing"; },
         1,
         "Error opening RA_FILE: No such file or directory"},
        {"MOVE: RA names a file",
         {"move", "1", "2", "4"},
         [](BadHost& host) { host.ra_path = host.area_path; },
         1,
         "Error opening RA_FILE"},
        {"MOVE: RA names a read-only folder",
         {"move", "1", "2", "4"},
         [](BadHost& host) {
             fs::permissions(host.system.path, fs::perms::owner_read | fs::perms::owner_exec);
         },
         1,
         "Error opening temp file: Permission denied",
         {},
         Portability::NotAsRoot},
        {"MOVE: a lower that is no number", {"move", "x", "2", "4"}, {}, 1, area_zero},
        {"MOVE: a destination that is no number", {"move", "1", "2", "x"}, {}, 1, area_zero},
        {"MOVE: an empty lower", {"move", "", "2", "4"}, {}, 1, area_zero},
        {"MOVE: a negative lower", {"move", "-1", "2", "4"}, {}, 1, "Lower area less than upper\n"},
        {"MOVE: a negative upper", {"move", "1", "-1", "4"}, {}, 1, "Upper too large\n"},
        {"MOVE: a negative destination",
         {"move", "1", "2", "-1"},
         {},
         1,
         "past area 65534; nothing moved"},
        {"MOVE: a block that would end past area 65534",
         {"move", "1", "2", "65534"},
         {},
         1,
         "past area 65534; nothing moved"},
        {"MOVE: an upper past the last area", {"move", "5", "7", "1"}, {}, 1, "Upper too large\n"},
        {"MOVE: a huge upper", {"move", "1", "70000", "4"}, {}, 1, "Upper too large\n"},
        {"MOVE: a huge destination, kept modulo 65536",
         {"move", "2", "3", "4294967297"},
         {},
         0,
         "",
         names_are({"", "Local Sales", "", "zeta", "Alpha", ""})},
        {"MOVE: numbers with blanks around them",
         {"move", " 2", "3 ", "\t1"},
         {},
         0,
         "",
         names_are({"", "Local Sales", "", "zeta", "Alpha", ""})},
        {"MOVE: a number word with a blank inside",
         {"move", "1", "2 5", "4"},
         {},
         0,
         "",
         names_are({"", "", "Local Sales", "General", "", ""})},
    };
}

std::vector<BadInputCase> bad_input_cases() {
    const auto make_directory_at_area_file = [](BadHost& host) {
        fs::remove(host.area_path);
        fs::create_directory(host.area_path);
    };
    const auto truncate_mid_record = [](BadHost& host) {
        fs::resize_file(host.area_path, 2 * host.kind.record_size + 17);
    };
    const auto length_byte = [](unsigned length) {
        return [length](BadHost& host) { host.write_length_byte(length); };
    };
    const auto listing_with_name_of = [](std::size_t length) {
        return [length](const BadHost& host, const std::string&) {
            expect_listing(host, length_byte_listing(host.kind, length));
        };
    };
    const auto listed = [](const BadHost& host, const std::string&) {
        expect_listing(host, host_listing);
    };
    return {
        {"area file missing",
         {"areas"},
         [](BadHost& host) { fs::remove(host.area_path); },
         1,
         "Error opening RA_FILE: No such file or directory"},
        {"area file is a directory",
         {"areas"},
         make_directory_at_area_file,
         1,
         "RA_FILE",
         {},
         Portability::PosixOnly},
        {"area file unreadable",
         {"areas"},
         [](BadHost& host) { fs::permissions(host.area_path, fs::perms::none); },
         1,
         "Error opening RA_FILE: Permission denied",
         {},
         Portability::NotAsRoot},
        {"area file truncated in a record",
         {"areas"},
         truncate_mid_record,
         0,
         "",
         [](const BadHost& host, const std::string&) { expect_listing(host, "1 General\r\n"); }},
        {"length byte 0",
         {"areas"},
         length_byte(0),
         0,
         "",
         [](const BadHost& host, const std::string&) {
             expect_listing(host, "1 Before\r\n3 After\r\n");
         }},
        {"length byte 45", {"areas"}, length_byte(45), 0, "", listing_with_name_of(45)},
        {"length byte 46", {"areas"}, length_byte(46), 0, "", listing_with_name_of(46)},
        {"length byte 255", {"areas"}, length_byte(255), 0, "", listing_with_name_of(255)},
        {"RA names a missing folder",
         {"areas"},
         [](BadHost& host) { host.ra_path = host.system.path / "missing"; },
         1,
         "Error opening RA_FILE: No such file or directory"},
        {"RA names a file",
         {"areas"},
         [](BadHost& host) { host.ra_path = host.area_path; },
         1,
         "Error opening RA_FILE"},
        {"RA names a read-only folder",
         {"areas"},
         [](BadHost& host) {
             fs::permissions(host.system.path, fs::perms::owner_read | fs::perms::owner_exec);
         },
         0,
         "",
         listed,
         Portability::NotAsRoot},
        {"a word after AREAS that is no number", {"areas", "x"}, {}, 0, "", listed},
        {"negative and huge numbers after AREAS",
         {"areas", "-5", "99999999999"},
         {},
         1,
         "Lower area less than upper\n"},
        {"empty operation word", {""}, {}, 1, "unknown operation \"\""},
        {"operation word with a blank", {"areas "}, {}, 1, "unknown operation \"areas \""},
    };
}

std::vector<BadInputCase> all_bad_input_cases() {
    std::vector<BadInputCase> cases = bad_input_cases();
    for (BadInputCase& row : bad_move_cases())
        cases.push_back(std::move(row));
    return cases;
}

TEST(EndToEndBadInput, PortableCasesEndInTheirResultOrAClearFailure) {
    run_cases(all_bad_input_cases(), Portability::Portable);
}

TEST(BadInput, PosixCasesEndInTheirResultOrAClearFailure) {
    run_cases(all_bad_input_cases(), Portability::PosixOnly);
}

// Permission bits do not stop root, so these cases cannot be made to fail as root; CI runs as
// root and skips them.
TEST(BadInput, PermissionCasesEndInTheirResultOrAClearFailure) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not apply to root";
    run_cases(all_bad_input_cases(), Portability::NotAsRoot);
}

} // namespace
