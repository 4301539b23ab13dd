// The whole text files the line sorter reads and writes: DOS text lines, a file read whole and
// replaced whole, and the texts its failures are reported with.
#include "sorting/whole_file.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

namespace {

// The two texts differ so that the exit tests below can tell which one was printed.
constexpr TextFileTexts test_texts = {"Error opening test file", "Error using test file"};

// Calls next_text_line until it returns false; position carries the progress from one call to the
// next, and each view is copied into a string of its own.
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

TEST(TextLines, FollowTheDosLineRules) {
    const std::string long_line(200000, 'q');
    // A line ends at LF, and just one CR before it is dropped, so "a\r\r\n" gives "a\r"; a CR
    // without LF stays in the text. Byte 0x1A ends the input, whatever follows. The literals are
    // split after \x1A because a hex escape would swallow the next b or c as a digit.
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
    for (const TextCase& row : cases) {
        EXPECT_EQ(split_lines_in_memory(row.bytes), row.lines)
            << "input of " << row.bytes.size() << " bytes";
    }
}

TEST(WholeFile, IsReadWholeAndReplacedWhole) {
    const TemporaryDirectory directory;
    const std::string path = (directory.path / "text.txt").string();
    const std::string long_text(300000, 'x');
    write_file_bytes(path, long_text);
    MemoryBlock<char> content;
    ASSERT_TRUE(read_whole_file(path, test_texts, content));
    EXPECT_EQ(view_of(content), long_text);
    MemoryBlock<char> lines;
    ASSERT_TRUE(append_text_line(lines, "1 General") && append_text_line(lines, ""));
    write_whole_file(path, test_texts, lines);
    // These 13 bytes replace 300000, so any tail left from the longer text would show here.
    EXPECT_EQ(read_file_bytes(path), "1 General\r\n\r\n");
    // A helper file left beside the target would show up as a second name.
    EXPECT_EQ(names_in(directory.path), std::vector<std::string>{"text.txt"});
}

TEST(WholeFile, FailuresAreReportedWithTheirTexts) {
    const TemporaryDirectory directory;
    // The parent directory is absent too, so the writer cannot simply create the file.
    const std::string missing = (directory.path / "missing" / "file").string();
    MemoryBlock<char> content;
    // The statement runs in a child process, so its exit leaves this test running.
    EXPECT_EXIT(static_cast<void>(read_whole_file(missing, test_texts, content)),
                testing::ExitedWithCode(1),
                "^Error opening test file: No such file or directory\n");
    EXPECT_EXIT(write_whole_file(missing, test_texts, content), testing::ExitedWithCode(1),
                "^Error opening test file: No such file or directory\n");
}

} // namespace
