// Standard output read through a pipe whose reader goes away, as `| head -1` or `| grep -q` do:
// every command whose standard output is its product stops quietly, with the success status and
// no file of its own left behind, whatever its parent did with SIGPIPE; a SORT, whose standard
// output is only its progress, makes its change all the same. A device that takes nothing stays
// a failure.
#include "tests/support/area_fixture.h"
#include "tests/support/area_models.h"
#include "tests/support/change_summary.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/test_host.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

namespace {

const InheritedPipeSignal pipe_signals[] = {InheritedPipeSignal::Default,
                                            InheritedPipeSignal::Ignored};

std::string described(InheritedPipeSignal pipe_signal) {
    return pipe_signal == InheritedPipeSignal::Default ? "SIGPIPE at its default"
                                                       : "SIGPIPE ignored";
}

// A run whose reader goes away once it has read `close_after`.
ToolResult run_with_reader_leaving(const TestHost& host, const std::vector<std::string>& words,
                                   const std::string& close_after,
                                   InheritedPipeSignal pipe_signal) {
    ToolRun run = host.run_of(host.command(words));
    run.standard_output = ConsoleOutput::PipeClosedEarly;
    run.close_after = close_after;
    run.pipe_signal = pipe_signal;
    return run_tool(run);
}

const std::string earlier_listing = "1 Earlier\r\n";

// Enough areas that writing and syncing the sorted file takes the run far longer than the
// reader takes to go.
constexpr std::size_t sorted_areas = 4000;

// The listing of every area there can be, many times what a pipe holds, to a reader that takes
// its first line and goes: the run stops there, and the listing file is never touched.
TEST(EndToEndReaderThatLeaves, ListingOnStandardOutputStopsQuietly) {
    const TestHost host(message_areas, numbered_names(most_areas));
    write_file_bytes(host.path(HostFile::Listing), earlier_listing);
    const Snapshot system_before = snapshot_of(host.system.path);
    const Snapshot working_before = snapshot_of(host.working.path);
    for (const InheritedPipeSignal pipe_signal : pipe_signals) {
        SCOPED_TRACE(described(pipe_signal));
        const ToolResult result = run_with_reader_leaving(host, {"areas", "-"}, "\n", pipe_signal);
        EXPECT_FALSE(result.killed_by_signal);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, banner);
        EXPECT_TRUE(result.output.starts_with(console_listing("1 Area 1\r\n"))) << result.output;
        EXPECT_EQ(snapshot_of(host.system.path), system_before);
        EXPECT_EQ(snapshot_of(host.working.path), working_before);
    }
}

// A device that takes nothing is no reader that left: the run fails and says so.
TEST(EndToEndReaderThatLeaves, ListingOnAFullDeviceFails) {
    const TestHost host(message_areas, numbered_names(most_areas));
    ToolRun run = host.run_of(host.command({"areas", "-"}));
    run.standard_output = ConsoleOutput::FullDevice;
    const ToolResult result = run_tool(run);
    EXPECT_FALSE(result.killed_by_signal);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, banner + "Zelmor: error writing standard output\n");
    EXPECT_TRUE(names_in(host.working.path).empty());
}

// A host with a history, so that HISTORY and CHECK have lines to write after the banner.
std::string made_history(const TestHost& host) {
    EXPECT_EQ(host.run(host.command({"sort", "all"})).status, 0);
    return host.area_file_bytes();
}

// HISTORY and CHECK change nothing, and a reader that leaves after the banner changes nothing
// of that: the status is theirs (the file is fit), with no message.
TEST(EndToEndReaderThatLeaves, HistoryAndCheckStopQuietly) {
    const TestHost host(message_areas, numbered_names(400));
    made_history(host);
    const Snapshot system_before = snapshot_of(host.system.path);
    for (const char* operation : {"history", "check"}) {
        for (const InheritedPipeSignal pipe_signal : pipe_signals) {
            SCOPED_TRACE(std::string(operation) + ", " + described(pipe_signal));
            const ToolResult result =
                run_with_reader_leaving(host, {operation}, banner, pipe_signal);
            EXPECT_FALSE(result.killed_by_signal);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.error, "");
            EXPECT_EQ(snapshot_of(host.system.path), system_before);
            EXPECT_TRUE(names_in(host.working.path).empty());
        }
    }
}

// The reader of a SORT's progress leaves after the banner: the run makes its change all the
// same, since a status of 0 with nothing sorted would mislead the script that ran it, and ends
// with its summary and no word of the console.
TEST(EndToEndReaderThatLeaves, SortWhoseReaderLeavesDuringItsProgressMakesItsChange) {
    for (const InheritedPipeSignal pipe_signal : pipe_signals) {
        SCOPED_TRACE(described(pipe_signal));
        const TestHost host(message_areas, numbered_names(sorted_areas));
        const std::string before = host.area_file_bytes();
        const std::string sorted = sorted_file(message_areas, before, 1, sorted_areas);
        const ToolResult result =
            run_with_reader_leaving(host, {"sort", "all"}, banner, pipe_signal);
        EXPECT_FALSE(result.killed_by_signal);
        EXPECT_EQ(result.status, 0);
        host.expect_area_file(sorted);
        EXPECT_EQ(result.error, expected_summary(message_areas, before, sorted));
        EXPECT_EQ(names_in(host.system.path), names_after_a_change(message_areas));
        EXPECT_TRUE(names_in(host.working.path).empty());
    }
}

// Once its last step is shown, a SORT writes nothing more on standard output before the change
// is made: a reader that leaves then finds the change made, and the run ends as a success with
// its summary on standard error and no word of the console.
TEST(EndToEndReaderThatLeaves, SortWhoseReaderLeavesAfterTheChangeKeepsIt) {
    for (const InheritedPipeSignal pipe_signal : pipe_signals) {
        SCOPED_TRACE(described(pipe_signal));
        const TestHost host(message_areas, numbered_names(sorted_areas));
        const std::string before = host.area_file_bytes();
        const std::string sorted = sorted_file(message_areas, before, 1, sorted_areas);
        const ToolResult result = run_with_reader_leaving(
            host, {"sort", "all"}, sort_steps(message_areas.area_file_name), pipe_signal);
        EXPECT_FALSE(result.killed_by_signal);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, expected_summary(message_areas, before, sorted));
        host.expect_area_file(sorted);
        host.expect_undo_of(before);
        EXPECT_TRUE(names_in(host.working.path).empty());
    }
}

} // namespace
