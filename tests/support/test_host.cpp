// The test host's folders and files, and the comparison of area files by record.
#include "tests/support/test_host.h"

#include "rules/area_history.h"

#include "tests/support/area_fixture.h"

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

// Builds a host in two temporary folders, runs the tool against it and compares the area files
// left behind with expected bytes. The constructor writes the area files into the system folder,
// run_of points a run at both folders, and the expect methods read the files back through path.
// Comparisons end in same_area_file, which turns the first differing byte into an area number and
// a position in its record. The kind is held by reference, so it must outlive the host.
TestHost::TestHost(const AreaKind& area_kind, const std::vector<std::string>& names,
                   AreaFiles area_files)
    : kind(area_kind) {
    for (const AreaKind* each : area_kinds()) {
        // Kinds are matched by address, so the constructor needs one of the objects area_kinds()
        // lists; an equal copy would match none. The leading :: below reaches the fixture's
        // function, which the member of the same name would hide.
        if (each == &kind || area_files == AreaFiles::OfBothKinds)
            ::write_area_file(path(*each, HostFile::AreaFile), *each, names);
    }
}

fs::path TestHost::path(HostFile file) const {
    return path(kind, file);
}

fs::path TestHost::path(const AreaKind& of_kind, HostFile file) const {
    switch (file) {
    case HostFile::AreaFile:
        return system.path / of_kind.area_file_name;
    case HostFile::UndoFile:
        return system.path / of_kind.work_file_name;
    case HostFile::NewFile:
        return system.path / of_kind.new_file_name;
    case HostFile::SortedList:
        return system.path / of_kind.sorted_list_file_name;
    // The listing alone belongs to the working folder, so it leaves the switch for the return
    // below.
    case HostFile::Listing:
        break;
    }
    return working.path / of_kind.listing_file_name;
}

void TestHost::write_area_file(const std::string& bytes) const {
    write_file_bytes(path(HostFile::AreaFile), bytes);
}

std::string TestHost::area_file_bytes() const {
    return read_file_bytes(path(HostFile::AreaFile));
}

std::vector<std::string> TestHost::command(const std::vector<std::string>& words) const {
    std::vector<std::string> with_kind = {std::string(kind.command_word)};
    with_kind.insert(with_kind.end(), words.begin(), words.end());
    return with_kind;
}

// The kind's word is not added here; a caller who wants it passes the words through command first.
// Fields not named keep their defaults, and the caller may change them before starting the run.
ToolRun TestHost::run_of(std::vector<std::string> words) const {
    return {.words = std::move(words),
            .system_directory = system.path,
            .working_directory = working.path};
}

ToolResult TestHost::run(std::vector<std::string> words) const {
    return run_tool(run_of(std::move(words)));
}

void TestHost::expect_area_file(const std::string& expected) const {
    EXPECT_TRUE(same_area_file(kind, area_file_bytes(), expected)) << kind.area_file_name;
}

void TestHost::expect_work_file(const std::string& expected) const {
    EXPECT_TRUE(same_area_file(kind, read_file_bytes(path(HostFile::UndoFile)), expected))
        << kind.work_file_name;
}

std::vector<std::string> names_after_a_change(const AreaKind& kind) {
    std::vector<std::string> names = {history_index_name(kind), std::string(kind.area_file_name),
                                      std::string(kind.work_file_name)};
    // names_in returns sorted names and expect_undo_of compares the two lists element by element,
    // so the order must match.
    std::sort(names.begin(), names.end());
    return names;
}

void TestHost::expect_undo_of(const std::string& original) const {
    EXPECT_EQ(names_in(system.path), names_after_a_change(kind));
    expect_work_file(original);
}

namespace {

// Enough of a record to see its length byte, the start of its name and what follows.
constexpr std::size_t dump_length = 32;

// Where the byte lies, by the length byte of the expected record when there is one.
std::string part_of_record(const std::string& expected, std::size_t record_start,
                           std::size_t offset) {
    if (offset < name_length_offset)
        return "a host byte before the name";
    if (offset == name_length_offset)
        return "the name's length byte";
    // The expected file may end before this record, so the index is checked before the length byte
    // is read. The cast keeps lengths above 127 from turning negative where char is signed.
    const std::size_t length_at = record_start + name_length_offset;
    if (length_at < expected.size() &&
        offset < name_offset + static_cast<unsigned char>(expected[length_at]))
        return "the name";
    return "a byte after the name";
}

// The bytes of the record from `from`, in hexadecimal and as text with the rest escaped.
std::string dump(const std::string& file, std::size_t record_start, std::size_t from,
                 std::size_t record_size) {
    if (record_start >= file.size())
        return "(no such record)";
    const std::size_t start = record_start + from;
    // Stops at the end of the file, the record or the dump, whichever comes first; if the file
    // ends before start, the loop doesn't run and the dump is empty.
    const std::size_t end =
        std::min({file.size(), record_start + record_size, start + dump_length});
    std::string hex;
    std::string text;
    for (std::size_t index = start; index < end; ++index) {
        const auto byte = static_cast<unsigned char>(file[index]);
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%02x ", byte);
        hex += buffer;
        // The backslash is escaped as well, so that a \x in the text can only be an escape.
        if (byte >= 32 && byte < 127 && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
            text += buffer;
        }
    }
    return "bytes " + std::to_string(from) + " on: " + hex + "\"" + text + "\"";
}

std::size_t first_difference(const std::string& actual, const std::string& expected) {
    // Given both ends, mismatch stops at the shorter string: if one file is the beginning of the
    // other, the result is the shorter one's length.
    const auto [at, ignored] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return static_cast<std::size_t>(at - actual.begin());
}

} // namespace

testing::AssertionResult same_area_file(const AreaKind& kind, const std::string& actual,
                                        const std::string& expected) {
    if (actual == expected)
        return testing::AssertionSuccess();
    const std::size_t size = kind.record_size;
    const std::size_t at = first_difference(actual, expected);
    // Areas count from 1. With records of 100 bytes, a difference at byte 250 gives area 3, offset
    // 50 and record start 200, and the dump begins at byte 42 of the record.
    const std::size_t area = at / size + 1;
    const std::size_t offset = at % size;
    const std::size_t record_start = at - offset;
    // A few bytes before the first difference, but never before the record.
    const std::size_t from = offset < 8 ? 0 : offset - 8;
    return testing::AssertionFailure()
           << "the file holds " << actual.size() << " bytes, " << actual.size() / size
           << " whole areas; " << expected.size() << " bytes, " << expected.size() / size
           << " areas were expected\n  the first area that differs is area " << area
           << ", at its byte " << offset << " (" << part_of_record(expected, record_start, offset)
           << ")"
           << "\n  expected: " << dump(expected, record_start, from, size)
           << "\n  actual:   " << dump(actual, record_start, from, size) << "\n";
}
