// CHECK, the preview and the command judge a host alike: a table of hostile folders, each run
// through `CHECK`, `-n SORT ALL` and `SORT ALL`. CHECK's status is 1 exactly where the preview
// and the command refuse, the preview refuses with the command's own words, CHECK names the
// problem, and after every refusal the system folder is unchanged byte for byte.
#include "tests/support/area_fixture.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/test_host.h"
#include "tests/support/test_users.h"
#include "tests/support/tool_copy.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> host_names = {"General", "", "Local Sales", "zeta", "Alpha"};

// Who runs the three commands: the test's own user, or (where the test runs as root, which
// permission bits do not stop) the host's user or an operator, with a copy of the tool.
enum class Runner { Tester, HostUser, Operator };

// Whether the row needs root to be built at all (owners other than the tester's).
enum class Needs { Nothing, Root };

enum class Verdict { Fit, Unfit };

// FIFOs, owners, modes and links made on Linux are not what a Windows program meets on Windows.
enum class Portability { Portable, PosixOnly };

struct JudgeRow {
    std::string description;
    Runner runner = Runner::Tester;
    Needs needs = Needs::Nothing;
    std::function<void(TestHost&)> prepare;
    Verdict verdict = Verdict::Unfit;
    // A part of the command's refusal on standard error, and of CHECK's report of it (on its
    // standard output, or standard error where CHECK refuses to look at all); {system} stands
    // for the system folder.
    std::string refusal;
    std::string check_line;
    Portability portability = Portability::Portable;
};

std::string expanded(const TestHost& host, std::string text) {
    const std::string mark = "{system}";
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), host.system.path.string());
    return text;
}

// The system folder and the area file become the host user's, as on a real host.
void give_to_host_user(TestHost& host, unsigned folder_mode, unsigned file_mode) {
    give(host.path(HostFile::AreaFile), file_mode, host_user, host_group);
    give(host.system.path, folder_mode, host_user, host_group);
}

std::vector<JudgeRow> judge_rows() {
    const std::string area = "MESSAGES.RA";
    return {
        {.description = "a sound folder",
         .prepare = [](TestHost&) {},
         .verdict = Verdict::Fit,
         .check_line = "SORT and MOVE can take " + area},
        {.description = "a folder at MESSAGES.TMP",
         .prepare = [](TestHost& host) { fs::create_directory(host.path(HostFile::UndoFile)); },
         .refusal = "Zelmor: MESSAGES.TMP is a folder, and Zelmor keeps the old content under "
                    "that name for UNDO; move it away, then run the command again; nothing was "
                    "changed\n",
         .check_line = "MESSAGES.TMP is a folder, and Zelmor keeps the old content under that "
                       "name for UNDO, so SORT and MOVE would refuse\n"},
        // What stands at a state's name and is not the tool's is never removed for it.
        {.description = "a FIFO at MESSAGES.TMP",
         .prepare =
             [](TestHost& host) {
                 if (::mkfifo(host.path(HostFile::UndoFile).c_str(), 0644) != 0)
                     std::abort();
             },
         .refusal = "Zelmor: MESSAGES.TMP is not a regular file, and Zelmor keeps the old "
                    "content under that name for UNDO; move it away, then run the command "
                    "again; nothing was changed\n",
         .check_line = "MESSAGES.TMP is not a regular file, and Zelmor keeps the old content "
                       "under that name for UNDO, so SORT and MOVE would refuse\n",
         .portability = Portability::PosixOnly},
        // What the next run finishes is told by CHECK and the preview, and blocks nothing.
        {.description = "the old content of a run stopped after its commit",
         .prepare =
             [](TestHost& host) {
                 write_area_file(host.system.path / "MESSAGES.TMP.zelmor-0123456789abcdef",
                                 message_areas, {"Older"});
             },
         .verdict = Verdict::Fit,
         .check_line = "note: {system}/MESSAGES.TMP.zelmor-0123456789abcdef holds the old content "
                       "of a run stopped after its change",
         .portability = Portability::PosixOnly},
        {.description = "an area file cut short",
         .prepare =
             [](TestHost& host) {
                 host.write_area_file(host.area_file_bytes() + "seventeen bytes!!");
             },
         .refusal = "Zelmor: MESSAGES.RA is not a whole number of 224-byte records; nothing was "
                    "changed\n",
         .check_line = "MESSAGES.RA ends in 17 bytes after area 5, less than a whole 224-byte "
                       "record\n"},
        {.description = "more areas than numbers",
         .prepare =
             [](TestHost& host) {
                 host.write_area_file(std::string((most_areas + 1) * host.kind.record_size, '\0'));
             },
         .refusal = "Zelmor: MESSAGES.RA holds more than 65534 areas; nothing was changed\n",
         .check_line = "MESSAGES.RA holds 65535 areas, more than 65534\n"},
        {.description = "a read-only area file",
         .runner = Runner::HostUser,
         .prepare = [](TestHost& host) { give_to_host_user(host, 0755, 0444); },
         .refusal = "Error opening MESSAGES.RA: Permission denied\nZelmor: the path tried was "
                    "{system}/MESSAGES.RA\n",
         .check_line = "MESSAGES.RA is read-only for you, so SORT and MOVE would refuse it\n",
         .portability = Portability::PosixOnly},
        {.description = "a system folder without write permission",
         .runner = Runner::HostUser,
         .prepare = [](TestHost& host) { give_to_host_user(host, 0555, 0644); },
         .refusal = "Zelmor: cannot create a file in {system} (Permission denied); SORT, MOVE "
                    "and UNDO need to write there; nothing was changed\n",
         .check_line = "no file can be made in {system}, where SORT and MOVE need to write "
                       "(Permission denied)\n",
         .portability = Portability::PosixOnly},
        {.description = "an owner and group the runner cannot give",
         .runner = Runner::Operator,
         .needs = Needs::Root,
         .prepare =
             [](TestHost& host) {
                 give(host.path(HostFile::AreaFile), 0666, host_user, host_group);
                 give(host.system.path, 0777, 0, 0);
             },
         .refusal = "Zelmor: MESSAGES.RA belongs to " + user_name(host_user) +
                    " and its group 4243, which you are not in; run as " + user_name(host_user) +
                    " or as root; nothing was changed\n",
         .check_line = "MESSAGES.RA belongs to " + user_name(host_user) +
                       " and its group 4243, which you are not in, so SORT and MOVE would "
                       "refuse it; run as " +
                       user_name(host_user) + " or as root\n",
         .portability = Portability::PosixOnly},
        {.description = "another user's link at the area file's name",
         .needs = Needs::Root,
         .prepare =
             [](TestHost& host) {
                 give(host.system.path, 0777, 0, 0);
                 const fs::path real = host.system.path / "REAL.RA";
                 fs::rename(host.path(HostFile::AreaFile), real);
                 fs::create_symlink(real, host.path(HostFile::AreaFile));
                 give(host.path(HostFile::AreaFile), 0777, other_user, other_user);
             },
         .refusal = "Zelmor: MESSAGES.RA leads through the link {system}/MESSAGES.RA, which "
                    "belongs to " +
                    user_name(other_user) +
                    ", neither you nor the owner of the folder it stands in; nothing was "
                    "changed\n",
         .portability = Portability::PosixOnly},
    };
}

// A lock that another program holds on the area file, for as long as the holder lives.
struct HeldLock {
    int descriptor = -1;
    explicit HeldLock(const fs::path& path) : descriptor(::open(path.c_str(), O_RDONLY)) {
        if (descriptor < 0 || ::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
            std::abort();
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() {
        ::close(descriptor);
    }
};

// The copies of the tool for the users the rows run as; made only when the tests run as root.
struct Runners {
    std::unique_ptr<ToolCopy> host_user_tool;
    std::unique_ptr<ToolCopy> operator_tool;
};

const RunAs host_user_run = {.user = host_user, .group = host_group};
const RunAs operator_run = {.user = operator_user, .group = operator_user};

ToolResult run_as(const TestHost& host, const Runners& runners, Runner runner,
                  std::vector<std::string> words) {
    ToolRun run = host.run_of(std::move(words));
    if (runner == Runner::Tester || !running_as_root())
        return run_tool(run);
    const bool host_side = runner == Runner::HostUser;
    run.run_as = host_side ? host_user_run : operator_run;
    run.tool = (host_side ? runners.host_user_tool : runners.operator_tool)->path;
    return run_tool(run);
}

// A part of a report, where it may stand on either stream.
bool tells(const ToolResult& result, const std::string& part) {
    return result.output.find(part) != std::string::npos ||
           result.error.find(part) != std::string::npos;
}

void run_judge_row(const JudgeRow& row, const Runners& runners, std::optional<HeldLock>& lock) {
    TestHost host(message_areas, host_names);
    row.prepare(host);
    fs::permissions(host.working.path, fs::perms::all);
    const Snapshot before = snapshot_of(host.system.path);
    const ToolResult check = run_as(host, runners, row.runner, host.command({"check"}));
    EXPECT_EQ(snapshot_of(host.system.path), before) << "CHECK changed the folder";
    std::vector<std::string> preview_words = host.command({"sort", "all"});
    preview_words.insert(preview_words.begin(), "-n");
    const ToolResult preview = run_as(host, runners, row.runner, preview_words);
    EXPECT_EQ(snapshot_of(host.system.path), before) << "the preview changed the folder";
    const ToolResult command = run_as(host, runners, row.runner, host.command({"sort", "all"}));
    lock.reset();
    const int expected = row.verdict == Verdict::Fit ? 0 : 1;
    EXPECT_EQ(check.status, expected) << check.output << check.error;
    EXPECT_EQ(preview.status, expected) << preview.error;
    EXPECT_EQ(command.status, expected) << command.error;
    EXPECT_TRUE(tells(check, expanded(host, row.check_line))) << check.output << check.error;
    if (row.verdict == Verdict::Fit)
        return;
    EXPECT_EQ(preview.error, command.error);
    EXPECT_NE(command.error.find(expanded(host, row.refusal)), std::string::npos) << command.error;
    EXPECT_EQ(snapshot_of(host.system.path), before) << "the refused command changed the folder";
}

// Rows that run as the host's users need root and a copy of the tool that they can start; they
// are POSIX rows, which a Windows build does not run.
std::string prepare_runners(Runners& runners) {
    if (!running_as_root() || tool_runs_on_windows())
        return {};
    runners.host_user_tool = std::make_unique<ToolCopy>(host_user_run);
    runners.operator_tool = std::make_unique<ToolCopy>(operator_run);
    if (!runners.host_user_tool->failure.empty())
        return runners.host_user_tool->failure;
    return runners.operator_tool->failure;
}

TEST(EndToEndOneJudge, CheckThePreviewAndTheCommandAgreeOnEveryHostileFolder) {
    Runners runners;
    const std::string failure = prepare_runners(runners);
    for (const JudgeRow& row : judge_rows()) {
        if ((row.needs == Needs::Root && !running_as_root()) ||
            (row.portability == Portability::PosixOnly && tool_runs_on_windows()))
            continue;
        if (row.runner != Runner::Tester && !failure.empty())
            continue;
        SCOPED_TRACE(row.description);
        std::optional<HeldLock> no_lock;
        run_judge_row(row, runners, no_lock);
    }
    if (!failure.empty())
        skip_or_fail("the rows run as the host's users: " + failure);
}

// The area file locked by another program: CHECK tries the lock at once and lets it go, the
// command waits a moment and refuses, and both name the holder alike.
TEST(EndToEndOneJudge, AreaFileLockedByAnotherProgramIsUnfitForCheckAsForTheCommand) {
    if (tool_runs_on_windows())
        GTEST_SKIP() << "flock is POSIX";
    std::optional<HeldLock> lock;
    const std::string locked = "MESSAGES.RA is locked by another program or another run of "
                               "Zelmor (process " +
                               std::to_string(::getpid()) + " ";
    const JudgeRow row = {
        .description = "the area file locked by another program",
        .prepare = [&lock](TestHost& host) { lock.emplace(host.path(HostFile::AreaFile)); },
        .refusal = "Zelmor: " + locked,
        .check_line = locked};
    run_judge_row(row, Runners(), lock);
}

} // namespace
