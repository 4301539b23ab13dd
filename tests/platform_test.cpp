// What the system layer promises the operations: paths in the system's own form, the threads
// that the phases of a sort share, the names a failed run removes, and the wording of error
// reports.
#include "platform/report.h"
#include "platform/system.h"
#include "platform/thread_runner.h"
#include "tests/support/temporary_directory.h"

#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {

// On Linux the backslash that joins RA and a file name acts as a directory separator.
TEST(NativePath, TurnsTheBackslashOfAFormedPathIntoASlash) {
    EXPECT_EQ(native_path("/tmp/host\\MESSAGES.RA"), "/tmp/host/MESSAGES.RA");
}

// The description is of the cause handed to the report, whatever errno holds by then.
TEST(ReportError, DescribesTheCauseItIsGivenWithCodeZeroAsError0) {
    EXPECT_EQ(describe_error_code(0), "Error 0");
    EXPECT_EQ(describe_error_code(ENOENT), "No such file or directory");
    EXPECT_EXIT(
        {
            errno = EACCES;
            fail("Message area out of range", unexplained_failure);
        },
        testing::ExitedWithCode(1), "^Message area out of range: Error 0\n$");
    EXPECT_EXIT(
        {
            errno = 0;
            fail("Error opening MESSAGES.RA", error_of(ENOENT));
        },
        testing::ExitedWithCode(1), "^Error opening MESSAGES.RA: No such file or directory\n$");
    EXPECT_EXIT(
        {
            warn("warning: could not remove the stale MESSAGES.NEW", error_of(EACCES));
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^Zelmor: warning: could not remove the stale MESSAGES.NEW: Permission denied\n$");
}

// Memory that runs out before the commit is a refusal that changed nothing; after it, while the
// run tells what it did, a warning, and the run succeeds, so that nobody runs it again.
TEST(ReportError, MemoryThatRunsOutAfterTheWorkIsDoneIsNoFailure) {
    EXPECT_EXIT(refuse_for_memory(), testing::ExitedWithCode(1),
                "^Zelmor: not enough memory; nothing was changed\n" + memory_next_step_line + "$");
    EXPECT_EXIT(
        {
            handle_failed_allocations();
            std::get_new_handler()();
        },
        testing::ExitedWithCode(1),
        "^Zelmor: not enough memory; nothing was changed\n" + memory_next_step_line + "$");
    EXPECT_EXIT(
        {
            handle_failed_allocations();
            mark_work_done();
            std::get_new_handler()();
        },
        testing::ExitedWithCode(0),
        "^Zelmor: warning: not enough memory to tell what changed; the command was done\n$");
}

// A failed run removes the names it noted and has not dropped, each once: the removal that the
// fault of a file cut short runs as well.
TEST(NamesInProgress, AFailedRunRemovesTheNamesStillNotedAndOnlyThose) {
    const TemporaryDirectory directory;
    for (const char* name : {"MESSAGES.RA", "made", "kept", "made again"})
        write_file_bytes(directory.path / name, "areas");
    SystemFolder folder;
    ASSERT_FALSE(open_folder(directory.path.string(), folder).failed);
    note_name_in_progress(folder, "made");
    note_name_in_progress(folder, "kept");
    drop_name_in_progress(folder, "kept");
    remove_names_in_progress();
    EXPECT_EQ(names_in(directory.path),
              (std::vector<std::string>{"MESSAGES.RA", "kept", "made again"}));
    // A name made again under a removed one's name is no longer noted.
    write_file_bytes(directory.path / "made", "areas");
    remove_names_in_progress();
    EXPECT_EQ(names_in(directory.path),
              (std::vector<std::string>{"MESSAGES.RA", "kept", "made", "made again"}));
}

// Every part of every phase runs exactly once, the first on the calling thread, and a phase has
// ended for all of its parts when the call returns, however many parts there are beside the
// threads.
TEST(ThreadRunner, RunsEveryPartOfEveryPhaseOnceBeforeItReturns) {
    struct Phase {
        std::vector<std::atomic<int>> runs;
        std::thread::id first_part_thread;
        explicit Phase(std::size_t parts) : runs(parts) {}
    };
    for (int round = 0; round < 50; ++round) {
        for (const std::size_t parts :
             {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{40}}) {
            Phase phase(parts);
            run_in_parallel(
                parts,
                [](void* context, std::size_t part) {
                    Phase& ran = *static_cast<Phase*>(context);
                    ran.runs[part].fetch_add(1);
                    if (part == 0)
                        ran.first_part_thread = std::this_thread::get_id();
                },
                &phase);
            for (std::size_t part = 0; part < parts; ++part)
                ASSERT_EQ(phase.runs[part].load(), 1) << "part " << part << " of " << parts;
            if (parts > 0) {
                ASSERT_EQ(phase.first_part_thread, std::this_thread::get_id());
            }
        }
    }
}

// The commit comes after the sort's phases and must have the process to itself: once a phase
// has returned, no thread it started is left.
TEST(ThreadRunner, LeavesNoThreadBehind) {
    const auto thread_count = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    const auto before = thread_count();
    run_in_parallel(
        8, [](void*, std::size_t) {}, nullptr);
    EXPECT_EQ(thread_count(), before);
}

} // namespace
