// Bytes from outside the tool shown to a person: the rule itself on hostile texts, and each
// place a message carries such bytes (a MOVE's summary and its preview, CHECK's note, HISTORY,
// a refused word, the process that holds the lock, AREAS - on a terminal), where no raw
// control byte may reach the console, while AREAS - into a pipe stays byte for byte. Then the
// progress line of SORT, which a warning must not land inside.
#include "rules/area_history.h"
#include "rules/shown_text.h"
#include "tests/support/area_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_host.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Whether the text is whole UTF-8, which every system can pass as a word.
enum class Encoding { Utf8, NotUtf8 };

struct ShownCase {
    std::string description;
    std::string text;
    std::string shown;
    Encoding encoding = Encoding::Utf8;
};

// Names a hostile user could give an area or a process, each at most 15 bytes, so that a
// process may bear it whole.
const std::vector<ShownCase> hostile_names = {
    {"an escape that clears the screen", "Esc\x1b[2J", "Esc?[2J"},
    {"a bell", "Bell\x07", "Bell?"},
    {"a delete", "Del\x7f!", "Del?!"},
    {"a C1 control as a raw byte", "Raw\x9b[31m", "Raw?[31m", Encoding::NotUtf8},
    {"a C1 control in UTF-8", "Utf\xc2\x9b[31m", "Utf?[31m"},
    {"a lone lead byte at the end", "Lone\xc2", "Lone?", Encoding::NotUtf8},
    {"valid UTF-8", "Caf\xc3\xa9", "Caf\xc3\xa9"},
};

TEST(ShownText, HostileBytesBecomeQuestionMarksAndWholeCharactersStay) {
    std::vector<ShownCase> cases = hostile_names;
    cases.insert(
        cases.end(),
        {
            {"plain text", "General Chat 1", "General Chat 1"},
            {"a line feed and a carriage return", "a\nb\rc", "a?b?c"},
            {"a nul byte", std::string("a\0b", 3), "a?b"},
            {"the last C1 control in UTF-8", "\xc2\x9f", "?"},
            {"a no-break space, the first after the C1 controls", "\xc2\xa0", "\xc2\xa0"},
            {"a letter whose second byte lies where C1 controls do", "\xc4\x81", "\xc4\x81"},
            {"three and four bytes", "\xe2\x82\xac \xf0\x9f\x98\x80",
             "\xe2\x82\xac \xf0\x9f\x98\x80"},
            {"an over-long escape", "\xc0\x9b", "??"},
            {"an over-long form of three bytes", "\xe0\x80\x9b", "???"},
            {"a surrogate", "\xed\xa0\x80", "???"},
            {"past the last character", "\xf4\x90\x80\x80", "????"},
            {"a cut sequence before a letter", "\xe2\x82x", "??x"},
            {"a cut sequence at the end", "ab\xe2\x82", "ab??"},
            {"a stray continuation byte", "a\xa9", "a?"},
            {"Latin-1 letters, which are no UTF-8", "Caf\xe9 cr\xe8me", "Caf? cr?me"},
            {"empty", "", ""},
        });
    for (const ShownCase& row : cases) {
        SCOPED_TRACE(row.description);
        EXPECT_EQ(shown_text(row.text), row.shown);
        // What is shown is shown as it is: the rule may run twice on one text.
        EXPECT_EQ(shown_text(row.shown), row.shown);
        std::string in_place = row.text;
        in_place.resize(write_shown_text(in_place.data(), in_place.size(), in_place.data()));
        EXPECT_EQ(in_place, row.shown);
    }
}

std::string shown_on(const std::string& text, ScreenKind screen) {
    std::string shown = text;
    shown.resize(write_shown_text(shown.data(), shown.size(), shown.data(), screen));
    return shown;
}

// The DOS console draws every byte from 80h up as a character of its code page, so only the
// controls become "?" there; the same texts on a terminal of the host build's are held to UTF-8.
TEST(ShownText, TheDosConsoleKeepsItsCodePageAndLosesOnlyTheControls) {
    const std::vector<ShownCase> cases = {
        {"plain text", "General Chat 1", "General Chat 1"},
        {"an escape, which ANSI.SYS acts on", "Esc\x1b[2J", "Esc?[2J"},
        {"a bell, a backspace and a tab",
         "a\x07"
         "b\x08"
         "c\td",
         "a?b?c?d"},
        {"a line feed and a carriage return", "a\nb\rc", "a?b?c"},
        {"a nul byte and DOS's end of file", std::string("a\0b\x1a", 4), "a?b?"},
        {"a delete", "Del\x7f!", "Del?!"},
        {"accented letters of code page 437", "Caf\x82 \x8e\x99\x9a", "Caf\x82 \x8e\x99\x9a"},
        {"what is a C1 control elsewhere", "Raw\x9b[31m", "Raw\x9b[31m"},
        {"box lines and the last byte", "\xc9\xcd\xbb \xff", "\xc9\xcd\xbb \xff"},
        {"bytes that would be UTF-8", "Caf\xc3\xa9", "Caf\xc3\xa9"},
        {"empty", "", ""},
    };
    for (const ShownCase& row : cases) {
        SCOPED_TRACE(row.description);
        EXPECT_EQ(shown_on(row.text, ScreenKind::EightBitConsole), row.shown);
        EXPECT_EQ(shown_on(row.shown, ScreenKind::EightBitConsole), row.shown);
        EXPECT_EQ(shown_on(row.text, ScreenKind::Utf8Terminal), shown_text(row.text));
    }
}

// No byte of the text would act on a terminal: each line, without its line end, passes the
// rule unchanged.
testing::AssertionResult shows_no_raw_byte(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (shown_text(line) != line)
            return testing::AssertionFailure() << "a raw byte in the line \"" << line << "\"";
        start = end + 1;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult holds(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\"" << part << "\" is not in \"" << text << "\"";
}

// A run that must show the name by the rule, on both streams, and leave the area file as given.
void expect_shown(const ToolResult& result, const std::string& part) {
    EXPECT_TRUE(holds(result.output + result.error, part));
    EXPECT_TRUE(shows_no_raw_byte(result.output));
    EXPECT_TRUE(shows_no_raw_byte(result.error));
}

// A MOVE onto the hostile area names it in its summary, and so does its preview, which leaves
// the area file as it was.
TEST(EndToEndShownText, SummaryAndPreviewOfAMoveOntoTheName) {
    for (const ShownCase& row : hostile_names) {
        SCOPED_TRACE(row.description);
        const TestHost host(message_areas, {"Mover", row.text});
        const std::string before = host.area_file_bytes();
        const ToolResult preview = host.run({"-n", "MESSAGES", "MOVE", "1", "1", "2"});
        EXPECT_EQ(preview.status, 0);
        expect_shown(preview, "2 \"" + row.shown + "\"");
        host.expect_area_file(before);
        const ToolResult moved = host.run(host.command({"move", "1", "1", "2"}));
        EXPECT_EQ(moved.status, 0);
        expect_shown(moved, "overwrote 1 area: 2 \"" + row.shown + "\"");
    }
}

TEST(EndToEndShownText, CheckNoteOfARepeatedName) {
    for (const ShownCase& row : hostile_names) {
        SCOPED_TRACE(row.description);
        const TestHost host(message_areas, {row.text, "Other", row.text});
        const ToolResult checked = host.run(host.command({"check"}));
        expect_shown(checked, "have the same name, ignoring letter case: \"" + row.shown + "\"");
    }
}

// The command of a state comes from the index, which anyone who may write the folder may
// change: HISTORY's column, and the undo kept by a command that changes nothing, name it.
TEST(EndToEndShownText, CommandFromTheIndex) {
    for (const ShownCase& row : hostile_names) {
        SCOPED_TRACE(row.description);
        const TestHost host(message_areas, {"Mover", "Second", "Third"});
        ASSERT_EQ(host.run(host.command({"move", "1", "1", "2"})).status, 0);
        const fs::path index = host.system.path / history_index_name(message_areas);
        std::string records = read_file_bytes(index);
        const std::size_t command = records.find("MOVE 1 1 2");
        ASSERT_NE(command, std::string::npos) << records;
        records.replace(command, 10, row.text);
        write_file_bytes(index, records);
        // The index holds no line with a control character below 32; such a line is unknown.
        const bool readable = row.text.find_first_of("\x1b\x07") == std::string::npos;
        const ToolResult listed = host.run(host.command({"history"}));
        EXPECT_EQ(listed.status, 0);
        expect_shown(listed, readable ? "  " + row.shown + "\n" : "  unknown\n");
        const std::string moved = host.area_file_bytes();
        const ToolResult unchanged = host.run(host.command({"sort", "2", "3"}));
        EXPECT_EQ(unchanged.status, 0);
        expect_shown(unchanged, readable ? ", of " + row.shown + ", is kept" : "TMP is kept");
        host.expect_area_file(moved);
    }
}

// The Windows build's words come as UTF-16, where bytes that are no UTF-8 have become another
// character before the tool sees them; there only words of whole UTF-8 are tried.
TEST(EndToEndShownText, RefusalOfATypedWord) {
    for (const ShownCase& row : hostile_names) {
        SCOPED_TRACE(row.description);
        if (tool_runs_on_windows() && row.encoding == Encoding::NotUtf8)
            continue;
        const TestHost host(message_areas, {"General"});
        const std::string before = host.area_file_bytes();
        const ToolResult operation = host.run(host.command({row.text}));
        EXPECT_EQ(operation.status, 1);
        expect_shown(operation, "unknown operation \"" + row.shown + "\"");
        const ToolResult number = host.run(host.command({"sort", "1", row.text}));
        EXPECT_EQ(number.status, 1);
        expect_shown(number, "\"" + row.shown + "\" is not an area number");
        host.expect_area_file(before);
    }
}

// A child that takes the name given, locks the file and holds it until its pipe is closed.
struct NamedLockHolder {
    pid_t child = -1;
    int release = -1;

    NamedLockHolder(const fs::path& path, const std::string& name) {
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            std::abort();
        child = ::fork();
        if (child < 0)
            std::abort();
        if (child == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const int file = ::open(path.c_str(), O_RDONLY);
            if (::prctl(PR_SET_NAME, name.c_str()) != 0 || file < 0 ||
                ::flock(file, LOCK_EX | LOCK_NB) != 0)
                ::_exit(1);
            char letter = 'x';
            if (::write(ready[1], &letter, 1) != 1)
                ::_exit(1);
            // Until the parent closes its end, or dies.
            [[maybe_unused]] const ssize_t got = ::read(hold[0], &letter, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        release = hold[1];
        char letter = 0;
        if (::read(ready[0], &letter, 1) != 1)
            std::abort();
        ::close(ready[0]);
    }
    NamedLockHolder(const NamedLockHolder&) = delete;
    NamedLockHolder& operator=(const NamedLockHolder&) = delete;
    ~NamedLockHolder() {
        ::close(release);
        ::waitpid(child, nullptr, 0);
    }
};

// Any user who may read the area file may lock it from a process of any name.
TEST(EndToEndShownText, ProcessNameOfTheLockHolder) {
    if (tool_runs_on_windows())
        GTEST_SKIP() << "Windows does not say who holds a lock";
    for (const ShownCase& row : hostile_names) {
        SCOPED_TRACE(row.description);
        const TestHost host(message_areas, {"Zeta", "Alpha"});
        const std::string before = host.area_file_bytes();
        const std::vector<std::string> names_before = names_in(host.system.path);
        const NamedLockHolder holder(host.path(HostFile::AreaFile), row.text);
        const ToolResult sorted = host.run(host.command({"sort", "all"}));
        EXPECT_EQ(sorted.status, 1);
        expect_shown(sorted, "(process " + std::to_string(holder.child) + " (" + row.shown + "))");
        host.expect_area_file(before);
        EXPECT_EQ(names_in(host.system.path), names_before);
        const ToolResult checked = host.run(host.command({"check"}));
        expect_shown(checked, "(process " + std::to_string(holder.child) + " (" + row.shown + "))");
    }
}

// The lines of a listing, with either line end.
std::vector<std::string> listed_lines(const std::string& listing) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string line = listing.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A program reading AREAS - gets every byte of every name; a person at a terminal sees them
// shown by the rule, and the listing file keeps them all.
TEST(EndToEndShownText, AreasToATerminalAndToAPipe) {
    if (tool_runs_on_windows())
        GTEST_SKIP() << "the pseudo-terminal is a POSIX one";
    std::vector<std::string> names = {"General"};
    std::vector<std::string> raw_lines = {"1 General"};
    std::vector<std::string> shown_lines = {"1 General"};
    for (const ShownCase& row : hostile_names) {
        names.push_back(row.text);
        raw_lines.push_back(std::to_string(names.size()) + " " + row.text);
        shown_lines.push_back(std::to_string(names.size()) + " " + row.shown);
    }
    const TestHost host(message_areas, names);
    ToolRun to_pipe = host.run_of(host.command({"areas", "-"}));
    to_pipe.standard_output = ConsoleOutput::Pipe;
    const ToolResult piped = run_tool(to_pipe);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(listed_lines(piped.output), raw_lines);
    ToolRun to_terminal = host.run_of(host.command({"areas", "-"}));
    to_terminal.standard_output = ConsoleOutput::Terminal;
    const ToolResult shown = run_tool(to_terminal);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(listed_lines(shown.output), shown_lines);
    EXPECT_TRUE(shows_no_raw_byte(shown.output));
    const ToolResult listed = host.run(host.command({"areas"}));
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed_lines(read_file_bytes(host.path(HostFile::Listing))), raw_lines);
}

// A warning met while SORT's progress line is open starts a line of its own: standard error is
// joined to standard output here, so that the order is the console's.
TEST(EndToEndProgressLine, WarningEndsTheProgressLineFirst) {
    if (tool_runs_on_windows())
        GTEST_SKIP() << "the streams are joined by a POSIX shell";
    const TestHost host(message_areas, {"Zeta", "alpha", "", "Beta"});
    write_area_file(host.system.path / "MESSAGES.TMP", message_areas, {"Undo"});
    fs::create_directory(host.system.path / "MESSAGES.T02");
    ToolRun run = host.run_of(
        {"-c", "exec \"$0\" \"$@\" 2>&1", tested_tool().string(), "MESSAGES", "SORT", "ALL"});
    run.tool = "/bin/sh";
    const ToolResult sorted = run_tool(run);
    EXPECT_EQ(sorted.status, 0);
    EXPECT_TRUE(sorted.output.starts_with(
        banner + "Sorting areas 1 to 4\n" +
        "Reading MESSAGES.RA...Sorting MESSAGES.RA...Writing MESSAGES.RA...\n" +
        "Zelmor: warning: " + (host.system.path / "MESSAGES.T02").string() +
        " is left where it is: it is not a state that Zelmor kept, so the history moves no "
        "state onto it\n" +
        "done\n"))
        << sorted.output;
}

} // namespace
