// Previews and commands with nothing to do, as an operator who logs them reads them. A preview's
// standard output, kept alone, never says that a file was written: it is the command's own less
// the step that writes, and its last line on standard error says that nothing was changed. A
// command with nothing to do, or whose result is the area file as it is, says so and why in one
// line on standard error, with or without a preview, and leaves every file of the system folder,
// its ten kept states among them, as it was; UNDO then still takes back the last real change.
#include "rules/area_history.h"
#include "tests/support/area_fixture.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/test_host.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;

// What a preview prints on standard output: the command's words less the write, or nothing at
// all where the command's standard output carries what it writes.
enum class PreviewOutput { TheCommandsLessTheWrite, Nothing };

struct PreviewRow {
    std::vector<std::string> words;
    PreviewOutput output = PreviewOutput::TheCommandsLessTheWrite;
};

const std::vector<std::string> host_names = {"Zeta", "", "alpha", "Mid", "Beta", "General"};

// A host with two kept states, so that UNDO and UNDO 2 have something to put back.
void make_two_changes(const TestHost& host) {
    ASSERT_EQ(host.run(host.command({"move", "5", "6", "9"})).status, 0);
    ASSERT_EQ(host.run(host.command({"move", "1", "1", "10"})).status, 0);
}

std::string last_line(const std::string& text) {
    const std::size_t start = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    return start == std::string::npos ? text : text.substr(start + 1);
}

TEST(Preview, StandardOutputAloneNeverClaimsAWriteAndTheLastLineSaysNothingWasChanged) {
    const PreviewRow rows[] = {
        {{"sort", "all"}},
        {{"sort", "2", "4"}},
        {{"move", "1", "2", "8"}},
        {{"undo"}},
        {{"undo", "2"}},
        {{"areas"}},
        {{"areas", "-"}, PreviewOutput::Nothing},
    };
    for (const AreaKind* kind : area_kinds()) {
        for (const PreviewRow& row : rows) {
            const TestHost host(*kind, host_names);
            make_two_changes(host);
            std::vector<std::string> words = host.command(row.words);
            SCOPED_TRACE(described(words));
            const Snapshot system_before = snapshot_of(host.system.path);
            const Snapshot working_before = snapshot_of(host.working.path);
            words.insert(words.begin(), "-n");
            const ToolResult preview = host.run(words);
            EXPECT_EQ(preview.status, 0) << preview.error;
            EXPECT_FALSE(claims_a_write(preview.output)) << preview.output;
            EXPECT_TRUE(last_line(preview.error).ends_with(": nothing was changed\n"))
                << preview.error;
            EXPECT_EQ(snapshot_of(host.system.path), system_before);
            EXPECT_EQ(snapshot_of(host.working.path), working_before);
            const ToolResult command = host.run(host.command(row.words));
            ASSERT_EQ(command.status, 0) << command.error;
            EXPECT_EQ(preview.output, row.output == PreviewOutput::Nothing
                                          ? std::string()
                                          : previewed_output(*kind, command.output));
        }
    }
}

// A listing of a file that SORT and MOVE refuse is warned about; in a preview the warning comes
// before the line that says nothing was changed, which stays the last.
TEST(Preview, OfTheListingOfAFileCutShortEndsSayingNothingWasChanged) {
    for (const AreaKind* kind : area_kinds()) {
        const TestHost host(*kind, host_names);
        host.write_area_file(host.area_file_bytes() + "cut");
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"areas"}, std::vector<std::string>{"areas", "-"}}) {
            std::vector<std::string> previewed = host.command(words);
            previewed.insert(previewed.begin(), "-n");
            SCOPED_TRACE(described(previewed));
            const ToolResult preview = host.run(previewed);
            EXPECT_EQ(preview.status, 0) << preview.error;
            EXPECT_NE(preview.error.find("SORT and MOVE refuse such a file"), std::string::npos)
                << preview.error;
            EXPECT_TRUE(last_line(preview.error).ends_with(": nothing was changed\n"))
                << preview.error;
            EXPECT_FALSE(fs::exists(host.path(HostFile::Listing)));
        }
    }
}

// A run stopped after its commit left the old content under the work file's private name; a
// preview of each command that would put it in place tells so, before its summary, and leaves
// it and every other file where they are.
TEST(Preview, TellsOfTheOldContentAStoppedRunLeftWhichTheCommandWouldPutInPlace) {
    const std::vector<std::string> rows[] = {{"sort", "all"}, {"move", "1", "2", "8"}, {"undo"}};
    for (const AreaKind* kind : area_kinds()) {
        for (const std::vector<std::string>& row : rows) {
            const TestHost host(*kind, host_names);
            make_two_changes(host);
            const std::string left = std::string(kind->work_file_name) + ".zelmor-0123456789abcdef";
            write_area_file(host.system.path / left, *kind, {"Older"});
            std::vector<std::string> words = host.command(row);
            words.insert(words.begin(), "-n");
            SCOPED_TRACE(described(words));
            const Snapshot system_before = snapshot_of(host.system.path);
            const ToolResult preview = host.run(words);
            EXPECT_EQ(preview.status, 0) << preview.error;
            EXPECT_TRUE(preview.error.starts_with(
                "Zelmor: " + left +
                " holds the old content of a run stopped after its change; the next SORT, MOVE "
                "or UNDO puts it in place as " +
                std::string(kind->work_file_name) + ", each kept state moving up one\n"))
                << preview.error;
            EXPECT_TRUE(last_line(preview.error).ends_with(": nothing was changed\n"))
                << preview.error;
            EXPECT_EQ(snapshot_of(host.system.path), system_before);
        }
    }
}

// Area 1 named, areas 2 and 3 empty copies of it, and numbered areas after them: MOVE 2 2 3
// gives each place the bytes it holds, and areas 5 to 9 are in order.
std::string host_with_nothing_to_move(const AreaKind& kind) {
    const std::string named = make_area_record(kind, "Kept", HostBytes::Patterned, 1);
    std::string empty = named;
    empty[name_length_offset] = '\0';
    std::string file = named + empty + empty;
    for (unsigned area = 4; area <= 12; ++area)
        file += make_area_record(kind, "Area " + std::to_string(area), HostBytes::Patterned, area);
    return file;
}

struct NothingRow {
    std::vector<std::string> words;
    // The line on standard error, after "Zelmor: " and the words that say nothing changed.
    std::string why;
};

// Each command and its preview: one line on standard error, the system folder untouched.
void expect_nothing_changed(const TestHost& host, const NothingRow& row, bool preview) {
    std::vector<std::string> words = host.command(row.words);
    if (preview)
        words.insert(words.begin(), "--dry-run");
    SCOPED_TRACE(described(words));
    const Snapshot before = snapshot_of(host.system.path);
    const ToolResult result = host.run(words);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
    EXPECT_TRUE(result.error.starts_with("Zelmor: nothing ")) << result.error;
    EXPECT_NE(result.error.find(row.why), std::string::npos) << result.error;
    EXPECT_TRUE(result.error.ends_with("nothing was changed\n") ||
                (!preview && result.error.find("nothing was written") != std::string::npos))
        << result.error;
    EXPECT_FALSE(preview && claims_a_write(result.output)) << result.output;
    EXPECT_EQ(snapshot_of(host.system.path), before);
}

TEST(NothingToDo, IsSaidInOneLineAndKeepsEveryKeptState) {
    const NothingRow rows[] = {
        {{"sort", "5", "5"}, "a sort of area 5 alone leaves it where it is"},
        {{"move", "4", "6", "4"}, "areas 4 to 6 would move onto themselves"},
        {{"sort", "5", "9"}, "the areas to sort are in order already"},
        {{"move", "2", "2", "3"}, "each area would get the record it holds already"},
    };
    for (const AreaKind* kind : area_kinds()) {
        SCOPED_TRACE(kind->command_word);
        const TestHost host(*kind, {});
        host.write_area_file(host_with_nothing_to_move(*kind));
        // Ten changes, each growing the file, fill the history.
        std::string before_last_change;
        for (int change = 1; change <= 10; ++change) {
            before_last_change = host.area_file_bytes();
            ASSERT_EQ(
                host.run(host.command({"move", "4", "4", std::to_string(change + 12)})).status, 0);
        }
        ASSERT_TRUE(fs::exists(host.system.path / state_file_name(*kind, 10)));
        const std::string last_result = host.area_file_bytes();
        for (const NothingRow& row : rows) {
            expect_nothing_changed(host, row, false);
            expect_nothing_changed(host, row, true);
        }
        const ToolResult undo = host.run(host.command({"undo"}));
        EXPECT_EQ(undo.status, 0) << undo.error;
        host.expect_area_file(before_last_change);
        host.expect_work_file(last_result);
    }
}

} // namespace
