// Every command that ends in a refusal, a failure or a result other than the usual one, as one
// table run on the executable: the words, how the host differs from the usual one, and exactly
// what reaches standard output and standard error, with the exit status. A message on the wrong
// stream fails as surely as a wrong one. After a refusal both area files, and everything else
// in the system folder and the working folder, are as they were byte for byte; a run that
// succeeds leaves exactly the listing or the rebuilt area file that it should, and no more.
#include "tests/support/area_fixture.h"
#include "tests/support/area_models.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_host.h"
#include "tests/support/tool_copy.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> host_names = {"General", "", "Local Sales", "zeta", "Alpha", ""};
const std::string host_listing = "1 General\r\n3 Local Sales\r\n4 zeta\r\n5 Alpha\r\n";

enum class Portability { Portable, PosixOnly, PermissionBits };

// Changes the usual host, or the run, before the run: a broken area file, RA elsewhere.
using Prepare = std::function<void(TestHost&, ToolRun&)>;

// The area file a run that rebuilds it leaves, from the old one.
using Rebuilt = std::function<std::string(const AreaKind&, const std::string&)>;

struct CommandRow {
    std::string description;
    std::vector<std::string> words;
    int status;
    std::string output;
    // "{system}" and "{working}", with any path under them that follows, stand for the paths
    // as the tool sees them; "{unique}" for the hexadecimal digits that make a name unique.
    std::string error;
    Prepare prepare = {};
    // What a run that writes a listing leaves in it.
    std::optional<std::string> listing = {};
    Rebuilt rebuilt = {};
    Portability portability = Portability::Portable;
};

bool ends_a_path(char letter) {
    return letter == ' ' || letter == ',' || letter == '\n';
}

std::string with_paths(std::string text, const TestHost& host) {
    const std::pair<std::string, fs::path> bases[] = {{"{system}", host.system.path},
                                                      {"{working}", host.working.path}};
    for (const auto& [placeholder, base] : bases) {
        for (auto at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at)) {
            std::size_t end = at + placeholder.size();
            while (end < text.size() && !ends_a_path(text[end]))
                ++end;
            const std::size_t after = at + placeholder.size();
            const std::string below = text.substr(after, end - after);
            const fs::path path = below.empty() ? base : base / below.substr(1);
            const std::string shown = path_for_tool(path);
            text.replace(at, end - at, shown);
            at += shown.size();
        }
    }
    return text;
}

constexpr std::string_view unique = "{unique}";

bool is_hex_digit(char letter) {
    return (letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'f');
}

// The text, with each "{unique}" in the expected one taken by one or more hexadecimal digits.
bool matches(std::string_view actual, std::string_view expected) {
    const std::size_t at = expected.find(unique);
    if (at == std::string_view::npos)
        return actual == expected;
    if (actual.substr(0, at) != expected.substr(0, at))
        return false;
    std::size_t end = at;
    while (end < actual.size() && is_hex_digit(actual[end]))
        ++end;
    return end > at && matches(actual.substr(end), expected.substr(at + unique.size()));
}

// What a folder holds, name by name: a regular file's bytes, or what else the name is.
std::map<std::string, std::string> contents_of(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : names_in(folder)) {
        const fs::file_type type = fs::symlink_status(folder / name).type();
        contents[name] =
            type == fs::file_type::regular
                ? read_file_bytes(folder / name)
                : "(not a regular file: " + std::to_string(static_cast<int>(type)) + ")";
    }
    return contents;
}

// Permission bits do not stop root, so where the tests run as root the rows that rest on them
// run a copy of the tool as this user, who is given the host's folders first.
constexpr unsigned unprivileged_user = 4242;

void give_to_unprivileged_user(const fs::path& folder) {
    const auto give = [](const fs::path& path) {
        if (::lchown(path.c_str(), unprivileged_user, unprivileged_user) != 0)
            std::abort();
    };
    give(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        give(entry.path());
}

const RunAs unprivileged = {unprivileged_user, unprivileged_user, {}};

void run_as_unprivileged_user(const TestHost& host, ToolRun& run, const ToolCopy& tool) {
    give_to_unprivileged_user(host.system.path);
    give_to_unprivileged_user(host.working.path);
    run.run_as = unprivileged;
    run.tool = tool.path;
}

// The kind whose area file or work file has the name, so that a difference in it shows by
// record.
const AreaKind* kind_of_file(const std::string& name) {
    for (const AreaKind* kind : area_kinds()) {
        if (name == kind->area_file_name || name == kind->work_file_name)
            return kind;
    }
    return nullptr;
}

using Contents = std::map<std::string, std::string>;

std::vector<std::string> names_of(const Contents& contents) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : contents)
        names.push_back(name);
    return names;
}

void expect_contents(const Contents& now, const Contents& expected, const char* folder) {
    EXPECT_EQ(names_of(now), names_of(expected)) << "the names in the " << folder;
    for (const auto& [name, bytes] : expected) {
        const auto found = now.find(name);
        if (found == now.end() || found->second == bytes)
            continue;
        if (const AreaKind* kind = kind_of_file(name))
            EXPECT_TRUE(same_area_file(*kind, found->second, bytes)) << name;
        else
            EXPECT_EQ(found->second, bytes) << name;
    }
}

// The system folder as the row leaves it: as it was, or with the rebuilt area file and the old
// one kept as the work file.
void expect_system_folder(const CommandRow& row, const TestHost& host, Contents expected) {
    const std::string area_name(host.kind.area_file_name);
    if (row.rebuilt && expected.contains(area_name)) {
        const std::string old_area_file = expected.at(area_name);
        expected[area_name] = row.rebuilt(host.kind, old_area_file);
        expected[std::string(host.kind.work_file_name)] = old_area_file;
    }
    expect_contents(contents_of(host.system.path), expected, "system folder");
}

void expect_working_folder(const CommandRow& row, const TestHost& host, Contents expected) {
    if (row.listing.has_value())
        expected[std::string(host.kind.listing_file_name)] = *row.listing;
    expect_contents(contents_of(host.working.path), expected, "working folder");
}

// `unprivileged_tool` is given where the tests run as root: the rows that rest on permission
// bits then run it as the unprivileged user.
void run_row(const CommandRow& row, const AreaKind& kind, const ToolCopy* unprivileged_tool) {
    TestHost host(kind, host_names, AreaFiles::OfBothKinds);
    ToolRun run = host.run_of(row.words);
    if (row.prepare)
        row.prepare(host, run);
    if (row.portability == Portability::PermissionBits && unprivileged_tool != nullptr)
        run_as_unprivileged_user(host, run, *unprivileged_tool);
    const std::map<std::string, std::string> system_before = contents_of(host.system.path);
    const std::map<std::string, std::string> working_before = contents_of(host.working.path);
    const ToolResult result = run_tool(run);
    SCOPED_TRACE(described(row.words) + ": " + row.description);
    EXPECT_FALSE(result.killed_by_signal);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.output, with_paths(row.output, host));
    const std::string error = with_paths(row.error, host);
    if (!matches(result.error, error)) {
        EXPECT_EQ(result.error, error);
    }
    expect_system_folder(row, host, system_before);
    expect_working_folder(row, host, working_before);
}

std::vector<std::string> words_of(const AreaKind& kind, std::vector<std::string> words) {
    words.insert(words.begin(), std::string(kind.command_word));
    return words;
}

std::string not_a_number(const std::string& word) {
    return "Zelmor: \"" + word +
           "\" is not an area number; area numbers are whole numbers from 1 to 65535, or -1 for "
           "the last area\n";
}

std::string extra_word(const std::string& word) {
    return "Zelmor: extra word \"" + word + "\"" + usage_hint;
}

std::string unknown_operation(const std::string& word) {
    return "Zelmor: unknown operation \"" + word + "\"" + usage_hint;
}

std::string tried(const std::string& path) {
    return "Zelmor: the path tried was " + path + "\n";
}

const std::string area_zero = "Zelmor: area numbers start at 1\n";
const std::string lower_above_upper = "Lower area less than upper\n";
const std::string upper_too_large = "Upper too large\n";
const std::string sort_needs = "Zelmor: SORT needs ALL, or a lower and an upper area number\n";
const std::string move_needs =
    "Zelmor: MOVE needs a lower, an upper and a destination area number\n";

std::string past_the_last(unsigned end) {
    return "Zelmor: the moved areas would end at area " + std::to_string(end) +
           ", past area 65534; nothing was changed\n";
}

std::string sorting(const AreaKind& kind, const std::string& range) {
    const std::string file(kind.area_file_name);
    return banner + "Sorting areas " + range + "\nReading " + file + "...Sorting " + file +
           "...Writing " + file + "...done\n";
}

// The new area file is made beside the old one under a name of its own.
std::string new_file_refused(const AreaKind& kind) {
    return "Error opening temp file: Permission denied\n" +
           tried("{system}/" + std::string(kind.area_file_name) + ".zelmor-{unique}");
}

std::string sorting_up_to_writing(const AreaKind& kind, unsigned areas) {
    const std::string file(kind.area_file_name);
    return "Sorting areas 1 to " + std::to_string(areas) + "\nReading " + file + "...Sorting " +
           file + "...Writing " + file + "...";
}

Rebuilt sorted(std::size_t lower, std::size_t upper) {
    return [=](const AreaKind& kind, const std::string& old) {
        return sorted_file(kind, old, lower, upper);
    };
}

Rebuilt moved(std::size_t lower, std::size_t upper, std::size_t destination) {
    return [=](const AreaKind& kind, const std::string& old) {
        return moved_file(kind, old, lower, upper, destination);
    };
}

Prepare area_file_of(std::function<std::string(const AreaKind&)> bytes_of) {
    return [bytes_of](TestHost& host, ToolRun&) { host.write_area_file(bytes_of(host.kind)); };
}

// The cases every operation meets alike: the area file missing, a directory, unreadable or
// read-only, RA naming a missing folder or a file, and RA naming a folder that cannot be
// written to. A listing only reads the area file; a rebuild is refused where writing in place
// would be.
std::vector<CommandRow> file_rows(const AreaKind& kind, const std::vector<std::string>& words,
                                  const std::string& read_only_folder_output,
                                  const std::string& read_only_folder_error) {
    const std::string file(kind.area_file_name);
    const bool lists = words[1] == "areas";
    const std::string missing = "Error opening " + file + ": No such file or directory\n";
    const std::string denied = "Error opening " + file + ": Permission denied\n";
    const std::string not_a_folder =
        tool_runs_on_windows() ? missing : "Error opening " + file + ": Not a directory\n";
    const auto remove_area_file = [](TestHost& host, ToolRun&) {
        fs::remove(host.path(HostFile::AreaFile));
    };
    const auto directory_at_area_file = [](TestHost& host, ToolRun&) {
        fs::remove(host.path(HostFile::AreaFile));
        fs::create_directory(host.path(HostFile::AreaFile));
    };
    const auto unreadable = [](TestHost& host, ToolRun&) {
        fs::permissions(host.path(HostFile::AreaFile), fs::perms::none);
    };
    const auto read_only_file = [](TestHost& host, ToolRun&) {
        fs::permissions(host.path(HostFile::AreaFile),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    };
    const auto read_only_folder = [](TestHost& host, ToolRun&) {
        fs::permissions(host.system.path, fs::perms::owner_read | fs::perms::owner_exec);
    };
    const auto missing_folder = [](TestHost& host, ToolRun& run) {
        run.system_directory = host.system.path / "missing";
    };
    const auto file_as_folder = [](TestHost& host, ToolRun& run) {
        run.system_directory = host.path(HostFile::AreaFile);
    };
    const std::optional<std::string> listing =
        lists ? std::optional<std::string>(host_listing) : std::nullopt;
    return {
        {"area file missing", words, 1, banner, missing + tried("{system}/" + file),
         remove_area_file},
        {"area file is a directory",
         words,
         1,
         banner,
         "Zelmor: " + file + " is not a regular file; nothing was changed\n",
         directory_at_area_file,
         {},
         {},
         Portability::PosixOnly},
        {"area file unreadable",
         words,
         1,
         banner,
         denied + tried("{system}/" + file),
         unreadable,
         {},
         {},
         Portability::PermissionBits},
        {"area file read-only",
         words,
         lists ? 0 : 1,
         banner,
         lists ? "" : denied + tried("{system}/" + file),
         read_only_file,
         listing,
         {},
         Portability::PermissionBits},
        {"RA names a missing folder", words, 1, banner,
         missing + tried("{system}/missing/" + file) +
             "Zelmor: RA names {system}/missing, which does not exist\n",
         missing_folder},
        {"RA names a file", words, 1, banner,
         not_a_folder + tried("{system}/" + file + "/" + file) + "Zelmor: RA names {system}/" +
             file + ", which is not a folder\n",
         file_as_folder},
        {"RA names a read-only folder",
         words,
         lists ? 0 : 1,
         read_only_folder_output,
         read_only_folder_error,
         read_only_folder,
         listing,
         {},
         Portability::PermissionBits},
    };
}

// Areas Before, one whose length byte is given (its name bytes all N), and After.
std::string with_length_byte(const AreaKind& kind, unsigned length_byte) {
    const std::string name(kind.record_size, 'N');
    return make_area_file(kind, {"Before"}) +
           make_area_record_with_length(kind, name, length_byte, HostBytes::Patterned, 2) +
           make_area_file(kind, {"After"});
}

const unsigned length_bytes[] = {0, 45, 46, 255};

// The name a length byte gives to the middle area: cut at the record's end.
std::string long_name(const AreaKind& kind, unsigned length) {
    return std::string(std::min<std::size_t>(length, kind.record_size - name_offset), 'N');
}

// A cut-off last record: the listing stops before it, a rebuild is refused.
Prepare cut_off() {
    return [](TestHost& host, ToolRun&) {
        fs::resize_file(host.path(HostFile::AreaFile), 2 * host.kind.record_size + 17);
    };
}

std::string not_whole(const AreaKind& kind) {
    return "Zelmor: " + std::string(kind.area_file_name) + " is not a whole number of " +
           std::to_string(kind.record_size) + "-byte records; nothing was changed\n";
}

std::vector<CommandRow> areas_rows(const AreaKind& kind) {
    const std::vector<std::string> words = words_of(kind, {"areas"});
    std::vector<CommandRow> rows = file_rows(kind, words, banner, "");
    rows.push_back(
        {"area file cut off inside a record", words, 0, banner, "", cut_off(), "1 General\r\n"});
    for (const unsigned length : length_bytes) {
        const std::string middle = length == 0 ? "" : "2 " + long_name(kind, length) + "\r\n";
        rows.push_back(
            {"length byte " + std::to_string(length), words, 0, banner, "",
             area_file_of([=](const AreaKind&) { return with_length_byte(kind, length); }),
             "1 Before\r\n" + middle + "3 After\r\n"});
    }
    const std::vector<CommandRow> more = {
        {"a word after AREAS that is no number", words_of(kind, {"areas", "x"}), 1, banner,
         not_a_number("x")},
        {"negative and huge numbers after AREAS", words_of(kind, {"areas", "-5", "99999999999"}), 1,
         banner, not_a_number("-5")},
        {"a range after AREAS refused once the listing is made",
         words_of(kind, {"areas", "5", "2"}),
         1,
         banner + lower_above_upper,
         "",
         {},
         host_listing},
        {"empty operation word", words_of(kind, {""}), 1, banner, unknown_operation("")},
        {"operation word with a blank", words_of(kind, {"areas "}), 1, banner,
         unknown_operation("areas ")},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

std::string control_character(const AreaKind& kind, unsigned area) {
    return "Zelmor: " + std::string(kind.area_file_name) + " area " + std::to_string(area) +
           " has a control character in its name, which SORT cannot order; nothing was changed\n";
}

// Names of a file large enough to be searched in parts, two of them with a control character:
// the first of the two is the one reported.
std::string large_file_with_control_characters(const AreaKind& kind) {
    std::vector<std::string> names;
    for (std::size_t area = 1; area <= 40000; ++area)
        names.push_back(area == 30001 || area == 35001 ? "bad\x01"
                                                       : "Area " + std::to_string(area));
    return make_area_file(kind, names);
}

// Rows on the usual host's six areas: General, an empty area, Local Sales, zeta, Alpha and an
// empty area.
std::vector<CommandRow> sort_rows_on_the_host(const AreaKind& kind) {
    const std::string file(kind.area_file_name);
    const auto sort = [&](std::vector<std::string> words) {
        words.insert(words.begin(), "sort");
        return words_of(kind, std::move(words));
    };
    return {
        {"a lower that is no number", sort({"x", "5"}), 1, banner, not_a_number("x")},
        {"an upper that is no number", sort({"1", "x"}), 1, banner, not_a_number("x")},
        {"empty words", sort({"", ""}), 1, banner, not_a_number("")},
        {"a negative lower", sort({"-1", "5"}), 1, banner + lower_above_upper, ""},
        {"a negative upper, the last area",
         sort({"2", "-1"}),
         0,
         sorting(kind, "2 to 6"),
         "",
         {},
         {},
         sorted(2, 6)},
        {"an upper one past the last area", sort({"1", "7"}), 1,
         banner + "Sorting areas 1 to 7\nReading " + file + "...",
         "Message area out of range: Error 0\n"},
        {"an upper two past the last area", sort({"1", "8"}), 1, banner + upper_too_large, ""},
        {"a huge upper", sort({"1", "70000"}), 1, banner, not_a_number("70000")},
        {"an upper a letter off a number", sort({"1", "1O"}), 1, banner, not_a_number("1O")},
        {"numbers with blanks around them",
         sort({" 2", "4 "}),
         0,
         sorting(kind, "2 to 4"),
         "",
         {},
         {},
         sorted(2, 4)},
        {"a word after ALL", sort({"all", "-n"}), 1, banner, extra_word("-n")},
        {"a word after word 5", sort({"2", "4", "6", "--dry-run"}), 1, banner,
         extra_word("--dry-run")},
        {"the word ALL with a blank", sort({"all "}), 1, banner, sort_needs},
    };
}

// Rows on area files of their own.
std::vector<CommandRow> sort_rows_on_their_files(const AreaKind& kind) {
    const std::string file(kind.area_file_name);
    const auto sort = [&](std::vector<std::string> words) {
        words.insert(words.begin(), "sort");
        return words_of(kind, std::move(words));
    };
    const std::string reading = "Reading " + file + "...";
    const Prepare two_areas = area_file_of([](const AreaKind& of) {
        return make_area_file(of, {"b", "a"});
    });
    return {
        {"a control character in a name", sort({"all"}), 1, banner, control_character(kind, 2),
         area_file_of([](const AreaKind& of) {
             return make_area_file(of, {"General", "Tab\tName", "Alpha"});
         })},
        {"a bell in a name", sort({"all"}), 1, banner, control_character(kind, 2),
         area_file_of([](const AreaKind& of) {
             return make_area_file(of, {"fine", "bad\x07name", "z"});
         })},
        {"a tab in the last name of the range", sort({"1", "2"}), 1, banner,
         control_character(kind, 2), area_file_of([](const AreaKind& of) {
             return make_area_file(of, {"z", "tab\there"});
         })},
        {"control characters in a file searched in parts", sort({"20000", "-1"}), 1, banner,
         control_character(kind, 30001), area_file_of(large_file_with_control_characters)},
        {"an upper one past the last of two areas", sort({"1", "3"}), 1,
         banner + "Sorting areas 1 to 3\n" + reading, "Message area out of range: Error 0\n",
         two_areas},
        {"an upper two past the last of two areas", sort({"2", "4"}), 1, banner + upper_too_large,
         "", two_areas},
        {"an upper far past the last of two areas", sort({"1", "9"}), 1, banner + upper_too_large,
         "", two_areas},
        {"a lower two past the last area", sort({"3", "-1"}), 1,
         banner + "Sorting areas 3 to 1\n" + reading, "Error reading " + file + ": Error 0\n",
         area_file_of([](const AreaKind& of) { return make_area_file(of, {"a"}); })},
        {"a byte past the last whole record", sort({"all"}), 1, banner, not_whole(kind),
         area_file_of([](const AreaKind& of) {
             return make_area_file(of, {"b", "a"}) + "x";
         })},
        {"more areas than area numbers", sort({"all"}), 1, banner,
         "Zelmor: " + file + " holds more than 65534 areas; nothing was changed\n",
         area_file_of([](const AreaKind& of) {
             return std::string((most_areas + 1) * of.record_size, '\0');
         })},
    };
}

std::vector<CommandRow> sort_rows(const AreaKind& kind) {
    const std::vector<std::string> words = words_of(kind, {"sort", "all"});
    std::vector<CommandRow> rows =
        file_rows(kind, words, banner + sorting_up_to_writing(kind, 6), new_file_refused(kind));
    rows.push_back(
        {"area file cut off inside a record", words, 1, banner, not_whole(kind), cut_off()});
    for (const unsigned length : length_bytes) {
        rows.push_back(
            {"length byte " + std::to_string(length),
             words,
             0,
             sorting(kind, "1 to 3"),
             "",
             area_file_of([=](const AreaKind&) { return with_length_byte(kind, length); }),
             {},
             sorted(1, 3)});
    }
    for (auto* more : {&sort_rows_on_the_host, &sort_rows_on_their_files}) {
        for (CommandRow& row : more(kind))
            rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> numbered_names(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t number = 1; number <= count; ++number)
        names.push_back("Area " + std::to_string(number));
    return names;
}

// Rows on the usual host's six areas.
std::vector<CommandRow> move_rows_on_the_host(const AreaKind& kind) {
    const auto move = [&](std::vector<std::string> words) {
        words.insert(words.begin(), "move");
        return words_of(kind, std::move(words));
    };
    return {
        {"a lower that is no number", move({"x", "2", "4"}), 1, banner, not_a_number("x")},
        {"a destination that is no number", move({"1", "2", "x"}), 1, banner, not_a_number("x")},
        {"an empty lower", move({"", "2", "4"}), 1, banner, not_a_number("")},
        {"a destination of 0", move({"1", "2", "0"}), 1, banner, area_zero},
        {"a negative lower", move({"-1", "2", "4"}), 1, banner + lower_above_upper, ""},
        {"a negative upper", move({"1", "-1", "4"}), 1, banner + upper_too_large, ""},
        {"a negative destination", move({"1", "2", "-1"}), 1, banner, past_the_last(65536)},
        {"a word after the destination", move({"1", "2", "4", "--dry-run"}), 1, banner,
         extra_word("--dry-run")},
        {"a block that would end past area 65534", move({"1", "2", "65534"}), 1, banner,
         past_the_last(65535)},
        {"an upper past the last area", move({"5", "7", "1"}), 1, banner + upper_too_large, ""},
        {"a huge upper", move({"1", "70000", "4"}), 1, banner, not_a_number("70000")},
        {"a huge destination, which would wrap to area 1", move({"2", "3", "4294967297"}), 1,
         banner, not_a_number("4294967297")},
        {"numbers with blanks around them",
         move({" 2", "3 ", "\t1"}),
         0,
         banner,
         "",
         {},
         {},
         moved(2, 3, 1)},
        {"a number word with a blank inside", move({"1", "2 5", "4"}), 1, banner,
         not_a_number("2 5")},
    };
}

// Rows on area files of their own; most of them on ten areas.
std::vector<CommandRow> move_rows_on_their_files(const AreaKind& kind) {
    const std::string file(kind.area_file_name);
    const auto move = [&](std::vector<std::string> words) {
        words.insert(words.begin(), "move");
        return words_of(kind, std::move(words));
    };
    const Prepare ten_areas =
        area_file_of([](const AreaKind& of) { return make_area_file(of, numbered_names(10)); });
    const Prepare no_bytes = area_file_of([](const AreaKind&) { return std::string(); });
    return {
        {"an upper past the last of ten areas", move({"5", "11", "2"}), 1, banner + upper_too_large,
         "", ten_areas},
        {"the last area as the upper, before the lower", move({"5", "-1", "2"}), 1,
         banner + upper_too_large, "", ten_areas},
        {"an area file of no areas", move({"1", "1", "2"}), 1, banner + upper_too_large, "",
         no_bytes},
        {"a block that would end just past area 65534", move({"2", "3", "65534"}), 1, banner,
         past_the_last(65535), ten_areas},
        {"a long block that would end past area 65534", move({"1", "10", "65530"}), 1, banner,
         past_the_last(65539), ten_areas},
        {"a byte past the last whole record", move({"1", "2", "5"}), 1, banner, not_whole(kind),
         area_file_of(
             [](const AreaKind& of) { return make_area_file(of, numbered_names(10)) + "x"; })},
        {"more areas than area numbers", move({"1", "2", "5"}), 1, banner,
         "Zelmor: " + file + " holds more than 65534 areas; nothing was changed\n",
         area_file_of([](const AreaKind& of) {
             return std::string((most_areas + 1) * of.record_size, 'r');
         })},
        {"area file missing, another block", move({"1", "2", "5"}), 1, banner,
         "Error opening " + file + ": No such file or directory\n" + tried("{system}/" + file),
         [](TestHost& host, ToolRun&) { fs::remove(host.path(HostFile::AreaFile)); }},
        {"a destination inside the block", move({"4", "6", "4"}), 0, banner, "", ten_areas},
        {"one area onto itself", move({"4", "4", "4"}), 0, banner, "", ten_areas},
        {"a lower above the upper", move({"7", "5", "9"}), 1, banner + lower_above_upper, "",
         ten_areas},
    };
}

std::vector<CommandRow> move_rows(const AreaKind& kind) {
    const std::vector<std::string> words = words_of(kind, {"move", "1", "2", "4"});
    std::vector<CommandRow> rows = file_rows(kind, words, banner, new_file_refused(kind));
    rows.push_back(
        {"area file cut off inside a record", words, 1, banner, not_whole(kind), cut_off()});
    // MOVE 2 2 3: area 2 becomes area 3 whole, and area 2 an empty copy of area 1.
    for (const unsigned length : length_bytes) {
        rows.push_back(
            {"length byte " + std::to_string(length),
             words_of(kind, {"move", "2", "2", "3"}),
             0,
             banner,
             "",
             area_file_of([=](const AreaKind&) { return with_length_byte(kind, length); }),
             {},
             moved(2, 2, 3)});
    }
    for (auto* more : {&move_rows_on_the_host, &move_rows_on_their_files}) {
        for (CommandRow& row : more(kind))
            rows.push_back(std::move(row));
    }
    return rows;
}

// Rows of whole words, run on a host of message areas: the words that end the run before any
// operation, and the reports that name the kind's files outright.
std::vector<CommandRow> word_rows() {
    const std::vector<CommandRow> rows = {
        {"no words", {}, 0, banner + "\n" + usage, ""},
        {"asked for the usage", {"--help"}, 0, banner + "\n" + usage, ""},
        {"asked for the usage the DOS way", {"/?"}, 0, banner + "\n" + usage, ""},
        {"asked for the version", {"--version"}, 0, banner, ""},
        {"an unknown kind",
         {"messagesx", "areas"},
         1,
         banner,
         "Zelmor: unknown area kind \"messagesx\"" + usage_hint},
        {"an empty kind", {"", "areas"}, 1, banner, "Zelmor: unknown area kind \"\"" + usage_hint},
        {"no operation",
         {"messages"},
         1,
         banner,
         "Zelmor: AREAS, SORT or MOVE must follow the area kind" + usage_hint},
        {"an unknown operation, folded", {"Files", "LIST"}, 1, banner, unknown_operation("list")},
        {"an operation word with a word after a blank",
         {"messages", "areas x"},
         1,
         banner,
         unknown_operation("areas x")},
        {"a range with one area", {"MESSAGES", "SORT", "5", "5"}, 0, banner, ""},
        {"SORT's word 5", {"messages", "sort", "3", "9", "3"}, 0, banner, ""},
        {"a lower above the upper",
         {"MESSAGES", "MOVE", "7", "5", "9"},
         1,
         banner + lower_above_upper,
         ""},
        {"a destination inside the block", {"messages", "move", "4", "6", "4"}, 0, banner, ""},
        {"SORT without its range", {"messages", "sort"}, 1, banner, sort_needs},
        {"SORT with one number", {"files", "sort", "4"}, 1, banner, sort_needs},
        {"MOVE with ALL", {"messages", "move", "all"}, 1, banner, move_needs},
        {"MOVE without a destination", {"files", "move", "1", "2"}, 1, banner, move_needs},
        {"a lower of 0", {"messages", "sort", "0", "5"}, 1, banner, area_zero},
        {"a lower that is no number",
         {"messages", "sort", "abc", "5"},
         1,
         banner,
         not_a_number("abc")},
        {"a destination past the largest area number",
         {"messages", "move", "5", "8", "65537"},
         1,
         banner,
         not_a_number("65537")},
        {"a word after MOVE's destination",
         {"messages", "move", "1", "3", "10", "--dry-run"},
         1,
         banner,
         extra_word("--dry-run")},
        {"a word after AREAS ALL", {"messages", "areas", "all", "-v"}, 1, banner, extra_word("-v")},
    };
    return rows;
}

// Reports of the listing and of RA.
std::vector<CommandRow> listing_and_ra_rows() {
    const auto kept_listing_without_area_file = [](TestHost& host, ToolRun&) {
        fs::remove(host.path(HostFile::AreaFile));
        write_file_bytes(host.path(HostFile::Listing), "1 Kept\r\n");
    };
    const auto directory_at_listing = [](TestHost& host, ToolRun&) {
        fs::create_directory(host.path(file_areas, HostFile::Listing));
    };
    // Windows refuses to open a directory as a file with access denied, not "is a directory".
    const std::string directory_failure =
        tool_runs_on_windows() ? "Permission denied" : "Is a directory";
    return {
        {"an earlier listing is kept when the area file is missing",
         {"messages", "areas"},
         1,
         banner,
         "Error opening MESSAGES.RA: No such file or directory\n" + tried("{system}/MESSAGES.RA"),
         kept_listing_without_area_file},
        {"a directory where the listing goes",
         {"files", "areas"},
         1,
         banner,
         "Error opening FAREAS.RA: " + directory_failure + "\n" + tried("{working}/FAREAS.RA"),
         directory_at_listing},
        {"a range refused once the listing is made",
         {"messages", "areas", "7", "5"},
         1,
         banner + lower_above_upper,
         "",
         {},
         host_listing},
        {"RA not set",
         {"files", "areas"},
         1,
         banner,
         "Zelmor: RA is not set; set RA to the host's system directory\n",
         [](TestHost&, ToolRun& run) { run.system_directory.reset(); }},
    };
}

// Only a POSIX environment readily holds an empty variable: on Windows, "set RA=" removes it.
// A file size limit stands for a full disk, and only Linux has one to set.
std::vector<CommandRow> linux_rows() {
    const Prepare empty_ra = [](TestHost&, ToolRun& run) { run.raw_system_directory = ""; };
    const std::string empty = "Zelmor: RA is empty; set RA to the host's system directory\n";
    // A listing of about 2 KB, under a limit above what the console streams receive.
    const Prepare long_listing_on_a_full_disk = [](TestHost& host, ToolRun& run) {
        ::write_area_file(host.path(HostFile::AreaFile), host.kind,
                          std::vector<std::string>(100, "Long enough area name"));
        write_file_bytes(host.path(HostFile::Listing), "1 Kept\r\n");
        run.file_size_limit = 512;
    };
    // The name list of a few short names fits under the limit; the rebuilt area file does not.
    const Prepare long_file_on_a_full_disk = [](TestHost& host, ToolRun& run) {
        std::vector<std::string> names;
        for (unsigned area = 100; area > 0; --area)
            names.push_back(std::to_string(area));
        ::write_area_file(host.path(file_areas, HostFile::AreaFile), file_areas, names);
        run.file_size_limit = 8192;
    };
    return {
        {"RA empty",
         {"messages", "areas"},
         1,
         banner,
         empty,
         empty_ra,
         {},
         {},
         Portability::PosixOnly},
        {"RA empty",
         {"messages", "move", "1", "2", "4"},
         1,
         banner,
         empty,
         empty_ra,
         {},
         {},
         Portability::PosixOnly},
        {"a listing that cannot be written keeps the earlier one",
         {"messages", "areas"},
         1,
         banner,
         "Error writing MAREAS.RA: File too large\n",
         long_listing_on_a_full_disk,
         {},
         {},
         Portability::PosixOnly},
        {"a rebuild that cannot be written",
         {"files", "sort", "all"},
         1,
         banner + sorting_up_to_writing(file_areas, 100),
         "Error writing temp file: File too large\n",
         long_file_on_a_full_disk,
         {},
         {},
         Portability::PosixOnly},
    };
}

void run_rows(Portability portability, const ToolCopy* unprivileged_tool = nullptr) {
    for (const AreaKind* kind : area_kinds()) {
        for (auto* rows_of : {&areas_rows, &sort_rows, &move_rows}) {
            for (const CommandRow& row : rows_of(*kind)) {
                if (row.portability == portability)
                    run_row(row, *kind, unprivileged_tool);
            }
        }
    }
    for (auto* rows_of : {&word_rows, &listing_and_ra_rows, &linux_rows}) {
        for (const CommandRow& row : rows_of()) {
            if (row.portability == portability)
                run_row(row, message_areas, unprivileged_tool);
        }
    }
}

TEST(EndToEndCommandTable, PortableRows) {
    run_rows(Portability::Portable);
}

TEST(CommandTable, PosixRows) {
    run_rows(Portability::PosixOnly);
}

TEST(CommandTable, PermissionRows) {
    if (!running_as_root()) {
        run_rows(Portability::PermissionBits);
        return;
    }
    const ToolCopy tool(unprivileged);
    if (!tool.failure.empty()) {
        skip_or_fail(tool.failure);
        return;
    }
    run_rows(Portability::PermissionBits, &tool);
}

} // namespace
