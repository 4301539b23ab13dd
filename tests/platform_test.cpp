// The contracts the operations rely on: DOS text lines, the record stream's end-of-file rule,
// path forming, and the wording of error reports.
#include "platform/record_stream.h"
#include "platform/report.h"
#include "platform/system.h"
#include "platform/system_paths.h"
#include "platform/text_stream.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr FailureTexts test_texts = {"Error opening test file", "Error using test file"};

std::vector<std::string> read_all_lines(const std::filesystem::path& path) {
    TextStream text = open_text_stream(path.string(), OpenMode::Read, test_texts);
    std::vector<std::string> lines;
    std::string line;
    while (read_text_line(text, line))
        lines.push_back(line);
    close_text(text);
    return lines;
}

std::vector<std::string> split_lines_in_memory(std::string_view content) {
    std::vector<std::string> lines;
    std::size_t position = 0;
    std::string_view line;
    while (next_text_line(content, position, line))
        lines.emplace_back(line);
    return lines;
}

struct TextCase {
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(TextStream, ReadsDosLineEndsFromFilesAndFromMemory) {
    const std::string long_line(200000, 'q');
    const TextCase cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r\n", {"a\rb"}},
        {"a\r\r\n", {"a\r"}},
        {"a\r", {"a\r"}},
        {"last line without end", {"last line without end"}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\n\x1A"
         "b\r\n",
         {"a"}},
        {"ab\x1A"
         "cd",
         {"ab"}},
        {"\x1A", {}},
        {"a\nb\x1A", {"a", "b"}},
        {"a\r\n\r", {"a", "\r"}},
        {long_line + "\r\nz", {long_line, "z"}},
    };
    const TemporaryDirectory directory;
    for (const TextCase& row : cases) {
        write_file_bytes(directory.path / "in.txt", row.bytes);
        EXPECT_EQ(read_all_lines(directory.path / "in.txt"), row.lines)
            << "input of " << row.bytes.size() << " bytes";
        EXPECT_EQ(split_lines_in_memory(row.bytes), row.lines)
            << "input of " << row.bytes.size() << " bytes held in memory";
    }
}

TEST(TextStream, WritesEveryLineEndAsCrLf) {
    const TemporaryDirectory directory;
    const std::string path = (directory.path / "out.txt").string();
    TextStream text = open_text_stream(path, OpenMode::Write, test_texts);
    write_text_line(text, "1 General");
    write_text(text, "two\nlines\n");
    write_text_line(text, "");
    close_text(text);
    EXPECT_EQ(read_file_bytes(path), "1 General\r\ntwo\r\nlines\r\n\r\n");
}

TEST(RecordStream, SetsEndOfFileOnlyWithTheReadThatFindsNothing) {
    const TemporaryDirectory directory;
    const std::string path = (directory.path / "records").string();
    write_file_bytes(path, "AAAABBBBCC");
    RecordStream records = open_record_stream(path, 4, OpenMode::Read, test_texts);
    std::array<unsigned char, 4> buffer{'x', 'x', 'x', 'x'};
    const auto as_text = [&] { return std::string(buffer.begin(), buffer.end()); };
    EXPECT_EQ(file_size_in_bytes(records), 10u);
    EXPECT_TRUE(read_record(records, buffer));
    EXPECT_EQ(as_text(), "AAAA");
    EXPECT_FALSE(at_end_of_file(records));
    EXPECT_TRUE(read_record(records, buffer));
    EXPECT_EQ(as_text(), "BBBB");
    EXPECT_FALSE(at_end_of_file(records));
    // The two bytes of a cut record must not reach the buffer.
    EXPECT_FALSE(read_record(records, buffer));
    EXPECT_EQ(as_text(), "BBBB");
    EXPECT_TRUE(at_end_of_file(records));
    rewind_records(records);
    EXPECT_FALSE(at_end_of_file(records));
    EXPECT_TRUE(read_record(records, buffer));
    EXPECT_EQ(as_text(), "AAAA");
    close_records(records);
}

TEST(RecordStream, EmptyFileEndsWithTheFirstRead) {
    const TemporaryDirectory directory;
    const std::string path = (directory.path / "records").string();
    write_file_bytes(path, "");
    RecordStream records = open_record_stream(path, 4, OpenMode::Read, test_texts);
    std::array<unsigned char, 4> buffer{'k', 'e', 'e', 'p'};
    EXPECT_FALSE(at_end_of_file(records));
    EXPECT_FALSE(read_record(records, buffer));
    EXPECT_TRUE(at_end_of_file(records));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "keep");
    close_records(records);
}

TEST(RecordStream, WritesWholeRecords) {
    const TemporaryDirectory directory;
    const std::string path = (directory.path / "records").string();
    RecordStream records = open_record_stream(path, 3, OpenMode::Write, test_texts);
    const std::array<unsigned char, 3> buffer{'a', 0, 'c'};
    write_record(records, buffer);
    write_record(records, buffer);
    close_records(records);
    EXPECT_EQ(read_file_bytes(path), std::string("a\0ca\0c", 6));
}

TEST(RecordStream, ReadsManyRecordsInOneGoOnlyWhenAllAreThere) {
    const TemporaryDirectory directory;
    const std::string path = (directory.path / "records").string();
    write_file_bytes(path, "AAAABBBBCC");
    RecordStream records = open_record_stream(path, 4, OpenMode::Read, test_texts);
    std::array<unsigned char, 8> buffer{};
    EXPECT_TRUE(read_records(records, buffer));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "AAAABBBB");
    EXPECT_FALSE(at_end_of_file(records));
    EXPECT_FALSE(read_records(records, std::span(buffer).first(4)));
    EXPECT_TRUE(at_end_of_file(records));
}

TEST(Paths, AreTheDirectoryABackslashAndTheName) {
    EXPECT_EQ(form_path("D:\\HOST", "MESSAGES.RA"), "D:\\HOST\\MESSAGES.RA");
    EXPECT_EQ(form_path("D:\\HOST\\", "MESSAGES.SRT"), "D:\\HOST\\\\MESSAGES.SRT");
    const std::string deep(300, 'd');
    EXPECT_EQ(form_path(deep, "FILES.TMP").size(), 310u);
    EXPECT_EQ(native_path("/tmp/host\\MESSAGES.RA"), "/tmp/host/MESSAGES.RA");
}

TEST(Paths, SystemFilesLieInTheDirectoryRaNames) {
    ::setenv("RA", "D:\\HOST", 1);
    EXPECT_EQ(system_file_path("MESSAGES.TMP"), "D:\\HOST\\MESSAGES.TMP");
    ::unsetenv("RA");
    EXPECT_EXIT(system_file_path("MESSAGES.RA"), testing::ExitedWithCode(1), "RA is not set");
    ::setenv("RA", "", 1);
    EXPECT_EXIT(system_file_path("MESSAGES.RA"), testing::ExitedWithCode(1), "RA is empty");
    ::unsetenv("RA");
}

TEST(ReportError, DescribesTheCurrentCodeWithCodeZeroAsError0) {
    EXPECT_EQ(describe_error_code(0), "Error 0");
    EXPECT_EQ(describe_error_code(ENOENT), "No such file or directory");
    EXPECT_EXIT(
        {
            errno = 0;
            report_error("Message area out of range");
        },
        testing::ExitedWithCode(1), "^Message area out of range: Error 0\n$");
    EXPECT_EXIT(
        {
            errno = ENOENT;
            report_error("Error opening MESSAGES.RA");
        },
        testing::ExitedWithCode(1), "^Error opening MESSAGES.RA: No such file or directory\n$");
}

TEST(FileHandle, FailedOpenIsReportedWithItsText) {
    const TemporaryDirectory directory;
    const std::string missing = (directory.path / "missing" / "file").string();
    EXPECT_EXIT(open_text_stream(missing, OpenMode::Write, test_texts), testing::ExitedWithCode(1),
                "^Error opening test file: No such file or directory\n$");
}

TEST(FileHandle, FailedWriteIsReportedWhenTheDataCannotReachTheDevice) {
    EXPECT_EXIT(
        {
            TextStream text = open_text_stream("/dev/full", OpenMode::Write, test_texts);
            write_text_line(text, "no room");
            close_text(text);
        },
        testing::ExitedWithCode(1), "^Error using test file: No space left on device\n$");
}

} // namespace
