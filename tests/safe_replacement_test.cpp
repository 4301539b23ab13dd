// The replacement of an area file in a system folder that other users and programs share: names
// that someone else prepared, area files that are links or no files at all, owners and modes,
// other runs at the same time, and a console that cannot be written. After every refusal the
// area file is unchanged byte for byte; after every success it holds the new content, the work
// file holds the old one, and nothing was written through a name the tool did not make.
#include "commands/move_areas.h"
#include "platform/report.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/area_fixture.h"
#include "tests/support/change_summary.h"
#include "tests/support/test_host.h"
#include "tests/support/test_users.h"
#include "tests/support/tool_copy.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> host_names = {"General", "", "Local Sales", "zeta", "Alpha"};

struct Ownership {
    unsigned mode;
    unsigned owner;
    unsigned group;
    bool operator==(const Ownership&) const = default;
};

Ownership ownership_of(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {0, 0, 0};
    return {static_cast<unsigned>(status.st_mode & 07777), status.st_uid, status.st_gid};
}

void give(const fs::path& path, Ownership ownership) {
    ::give(path, ownership.mode, ownership.owner, ownership.group);
}

// The host's area file is private to its owner, so that a replacement that gave the new file a
// mode of its own would show.
void make_private(const TestHost& host) {
    fs::permissions(host.path(HostFile::AreaFile), fs::perms::owner_read | fs::perms::owner_write);
}

// What the host's area file holds before any run.
std::string old_content_of(const AreaKind& kind) {
    return make_area_file(kind, host_names);
}

// What a command gives on a host that nobody prepared: the new area file and the listing.
struct Expected {
    std::string area_file;
    std::string listing;
};

Expected clean_result(const AreaKind& kind, const std::vector<std::string>& words) {
    const TestHost host(kind, host_names);
    make_private(host);
    const ToolResult result = host.run(host.command(words));
    EXPECT_EQ(result.status, 0) << result.error;
    return {read_file_bytes(host.path(HostFile::AreaFile)),
            read_file_bytes(host.path(HostFile::Listing))};
}

enum class Prepared {
    LinkToAreaFile,
    LinkOutside,
    DanglingLink,
    HardLink,
    Fifo,
    Directory,
    Foreign
};

struct PreparedCase {
    Prepared prepared;
    const char* description;
};

const PreparedCase prepared_cases[] = {
    {Prepared::LinkToAreaFile, "a link to the area file"},
    {Prepared::LinkOutside, "a link to a file elsewhere"},
    {Prepared::DanglingLink, "a link to nothing"},
    {Prepared::HardLink, "a second name of the area file"},
    {Prepared::Fifo, "a FIFO"},
    {Prepared::Directory, "a directory"},
    {Prepared::Foreign, "a file of another user, open to all"},
};

const std::string outside_content = "a file that is not the tool's to write\n";

void prepare(const TestHost& host, const TemporaryDirectory& elsewhere, const fs::path& path,
             Prepared prepared) {
    const fs::path outside = elsewhere.path / "outside";
    switch (prepared) {
    case Prepared::LinkToAreaFile:
        return fs::create_symlink(host.path(HostFile::AreaFile), path);
    case Prepared::LinkOutside:
        write_file_bytes(outside, outside_content);
        return fs::create_symlink(outside, path);
    case Prepared::DanglingLink:
        return fs::create_symlink(elsewhere.path / "nothing", path);
    case Prepared::HardLink:
        return fs::create_hard_link(host.path(HostFile::AreaFile), path);
    case Prepared::Fifo:
        if (::mkfifo(path.c_str(), 0666) != 0)
            std::abort();
        return;
    case Prepared::Directory:
        fs::create_directory(path);
        return;
    case Prepared::Foreign:
        write_file_bytes(path, outside_content);
        if (running_as_root())
            give(path, {0666, host_user, host_user});
        return;
    }
}

// The kind's names that a command may have to make, and the commands that make them.
enum class Target { UndoFile, SortedList, NewFile, Listing };

struct CommandCase {
    std::vector<std::string> words;
    bool rebuilds;
};

const CommandCase command_cases[] = {
    {{"sort", "all"}, true},
    {{"sort", "2", "4"}, true},
    {{"move", "1", "2", "5"}, true},
    {{"areas"}, false},
};

fs::path target_path(const TestHost& host, Target target) {
    switch (target) {
    case Target::UndoFile:
        return host.path(HostFile::UndoFile);
    case Target::SortedList:
        return host.path(HostFile::SortedList);
    case Target::NewFile:
        return host.path(HostFile::NewFile);
    case Target::Listing:
        break;
    }
    return host.path(HostFile::Listing);
}

// Whether the command writes the name: the work file and the listing are made under their own
// names, the sorted list and new file of older versions are only removed.
bool makes(Target target, const CommandCase& command) {
    if (target == Target::Listing)
        return !command.rebuilds;
    return command.rebuilds;
}

void expect_prepared_name_handled(const TestHost& host, Target target, Prepared prepared,
                                  const CommandCase& command, const Expected& expected,
                                  fs::file_type before) {
    const fs::path path = target_path(host, target);
    const fs::file_type now = fs::symlink_status(path).type();
    if (!makes(target, command)) {
        EXPECT_EQ(now, before) << "a name the command has no business with was changed";
        return;
    }
    if (prepared == Prepared::Directory) {
        EXPECT_EQ(now, fs::file_type::directory);
        return;
    }
    if (target == Target::SortedList || target == Target::NewFile) {
        EXPECT_EQ(now, fs::file_type::not_found) << "a stale work file was left";
        return;
    }
    ASSERT_EQ(now, fs::file_type::regular);
    if (target == Target::Listing)
        EXPECT_EQ(read_file_bytes(path), expected.listing);
    else
        host.expect_work_file(old_content_of(host.kind));
}

// The old content becomes the work file, so whatever stands at that name would be lost under
// it: only another name of the area file may go. A folder at the listing's name stays too.
bool blocked(Target target, Prepared prepared, const CommandCase& command) {
    if (!makes(target, command))
        return false;
    if (target == Target::UndoFile)
        return prepared != Prepared::HardLink;
    return target == Target::Listing && prepared == Prepared::Directory;
}

// Links and FIFOs made on Linux are not what a Windows program meets on Windows.
bool posix_only(Prepared prepared) {
    return prepared != Prepared::HardLink && prepared != Prepared::Directory &&
           prepared != Prepared::Foreign;
}

void run_prepared_case(Target target, const PreparedCase& row, const CommandCase& command) {
    if (tool_runs_on_windows() && posix_only(row.prepared))
        return;
    const AreaKind& kind = message_areas;
    const Expected expected = clean_result(kind, command.words);
    const TestHost host(kind, host_names);
    make_private(host);
    const TemporaryDirectory elsewhere;
    const fs::path path = target_path(host, target);
    prepare(host, elsewhere, path, row.prepared);
    const fs::file_type before = fs::symlink_status(path).type();
    const Ownership area_ownership = ownership_of(host.path(HostFile::AreaFile));

    const ToolResult result = host.run(host.command(command.words));
    SCOPED_TRACE(path.filename().string() + " " + row.description + ", command " +
                 command.words[0] + " " + (command.words.size() > 1 ? command.words[1] : ""));
    EXPECT_EQ(result.status, blocked(target, row.prepared, command) ? 1 : 0) << result.error;
    EXPECT_FALSE(result.killed_by_signal);
    ASSERT_EQ(fs::symlink_status(host.path(HostFile::AreaFile)).type(), fs::file_type::regular);
    const bool changed = result.status == 0 && command.rebuilds;
    host.expect_area_file(changed ? expected.area_file : old_content_of(host.kind));
    // Windows has no owner and mode of this kind; its replacement keeps attributes instead.
    if (!tool_runs_on_windows()) {
        EXPECT_EQ(ownership_of(host.path(HostFile::AreaFile)), area_ownership);
    }
    if (row.prepared == Prepared::LinkOutside) {
        EXPECT_EQ(read_file_bytes(elsewhere.path / "outside"), outside_content);
    }
    EXPECT_FALSE(fs::exists(elsewhere.path / "nothing")) << "a link was followed";
    if (result.status == 0)
        expect_prepared_name_handled(host, target, row.prepared, command, expected, before);
    else
        EXPECT_EQ(fs::symlink_status(path).type(), before) << "a refusal changed the name";
    for (const std::string& name : names_in(host.system.path))
        EXPECT_EQ(name.find(".zelmor-"), std::string::npos) << name;
}

TEST(EndToEndSafeReplacement, NamesPreparedBySomeoneElseAreNeverWrittenThrough) {
    for (const Target target :
         {Target::UndoFile, Target::SortedList, Target::NewFile, Target::Listing}) {
        for (const PreparedCase& row : prepared_cases) {
            for (const CommandCase& command : command_cases)
                run_prepared_case(target, row, command);
        }
    }
}

// An area file that is no regular file is refused before anything is made or read.
TEST(SafeReplacement, AreaFileThatIsNoRegularFileIsRefused) {
    const auto fifo = [](const fs::path& path) {
        if (::mkfifo(path.c_str(), 0666) != 0)
            std::abort();
    };
    const auto directory = [](const fs::path& path) { fs::create_directory(path); };
    const auto device = [](const fs::path& path) { fs::create_symlink("/dev/zero", path); };
    for (const auto& make :
         std::vector<std::function<void(const fs::path&)>>{fifo, directory, device}) {
        for (const AreaKind* kind : area_kinds()) {
            for (const CommandCase& command : command_cases) {
                const TestHost host(*kind, host_names);
                make_private(host);
                fs::remove(host.path(HostFile::AreaFile));
                make(host.path(HostFile::AreaFile));
                const ToolResult result = host.run(host.command(command.words));
                SCOPED_TRACE(command.words[0]);
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.output, banner);
                EXPECT_EQ(result.error, "Zelmor: " + std::string(kind->area_file_name) +
                                            " is not a regular file; nothing was changed\n" +
                                            not_regular_next_step);
                EXPECT_EQ(names_in(host.system.path),
                          std::vector<std::string>{std::string(kind->area_file_name)});
                EXPECT_EQ(names_in(host.working.path), std::vector<std::string>{});
            }
        }
    }
}

// Through a link, the file it leads to is replaced and the link stays as it was.
TEST(EndToEndSafeReplacement, AreaFileReachedThroughALinkIsReplacedWhereTheLinkLeads) {
    for (const bool relative : {false, true}) {
        for (const CommandCase& command : command_cases) {
            const Expected expected = clean_result(message_areas, command.words);
            const TestHost host(message_areas, host_names);
            make_private(host);
            const TemporaryDirectory elsewhere;
            const fs::path real = elsewhere.path / "areas.dat";
            fs::rename(host.path(HostFile::AreaFile), real);
            const fs::path link_text = relative ? fs::relative(real, host.system.path) : real;
            fs::create_symlink(link_text, host.path(HostFile::AreaFile));
            const ToolResult result = host.run(host.command(command.words));
            SCOPED_TRACE(command.words[0] + (relative ? " through a relative link" : ""));
            EXPECT_EQ(result.status, 0) << result.error;
            EXPECT_EQ(fs::read_symlink(host.path(HostFile::AreaFile)), link_text);
            EXPECT_TRUE(
                same_area_file(message_areas, read_file_bytes(real),
                               command.rebuilds ? expected.area_file : old_content_of(host.kind)));
            EXPECT_EQ(names_in(elsewhere.path), std::vector<std::string>{"areas.dat"});
            if (command.rebuilds)
                host.expect_work_file(old_content_of(host.kind));
        }
    }
}

// A read-only area file is refused as writing it in place would be, for root too.
TEST(EndToEndSafeReplacement, ReadOnlyAreaFileIsRefused) {
    for (const CommandCase& command : command_cases) {
        if (!command.rebuilds)
            continue;
        for (const AreaKind* kind : area_kinds()) {
            const TestHost host(*kind, host_names);
            make_private(host);
            fs::permissions(host.path(HostFile::AreaFile),
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            const ToolResult result = host.run(host.command(command.words));
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.error, "Error opening " + std::string(kind->area_file_name) +
                                        ": Permission denied\nZelmor: the path tried was " +
                                        path_for_tool(host.path(HostFile::AreaFile)) + "\n" +
                                        read_only_next_step(kind->area_file_name));
            host.expect_area_file(old_content_of(host.kind));
            EXPECT_EQ(names_in(host.system.path),
                      std::vector<std::string>{std::string(kind->area_file_name)});
        }
    }
}

TEST(EndToEndSafeReplacement, OtherNamesOfTheAreaFileKeepTheOldContentWithAWarning) {
    for (const CommandCase& command : command_cases) {
        if (!command.rebuilds)
            continue;
        const TestHost host(message_areas, host_names);
        make_private(host);
        const TemporaryDirectory elsewhere;
        const fs::path other_name = elsewhere.path / "MESSAGES.OLD";
        fs::create_hard_link(host.path(HostFile::AreaFile), other_name);
        const ToolResult result = host.run(host.command(command.words));
        EXPECT_EQ(result.status, 0) << result.error;
        const Expected expected = clean_result(message_areas, command.words);
        EXPECT_EQ(result.error, "Zelmor: warning: MESSAGES.RA had other hard links; those names "
                                "keep the old content\n" +
                                    expected_summary(message_areas, old_content_of(host.kind),
                                                     expected.area_file));
        EXPECT_TRUE(
            same_area_file(message_areas, read_file_bytes(other_name), old_content_of(host.kind)));
        host.expect_area_file(clean_result(message_areas, command.words).area_file);
    }
}

// Owner, group and mode as the host set them, and the refusal of a runner who could not give
// them to the new file.
struct MetadataCase {
    const char* description;
    Ownership old;
    std::optional<RunAs> run_as;
    // The folder's own ownership, so that the user who runs the tool may make files there.
    Ownership folder;
    Ownership expected;
    std::string refusal;
};

ToolResult run_metadata_command(const TestHost& host, const MetadataCase& row, const ToolCopy& tool,
                                std::vector<std::string> words) {
    ToolRun run = host.run_of(std::move(words));
    run.run_as = row.run_as;
    if (row.run_as.has_value())
        run.tool = tool.path;
    return run_tool(run);
}

// The command, its preview and an UNDO refuse alike, before anything is made.
void expect_metadata_refused(const TestHost& host, const MetadataCase& row, const ToolCopy& tool,
                             const CommandCase& command) {
    const std::string before = host.area_file_bytes();
    const std::vector<std::string> names = names_in(host.system.path);
    std::vector<std::string> preview = host.command(command.words);
    preview.insert(preview.begin(), "-n");
    for (const std::vector<std::string>& words :
         {host.command(command.words), preview, host.command({"undo"})}) {
        const ToolResult result = run_metadata_command(host, row, tool, words);
        SCOPED_TRACE(words[0]);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.error, row.refusal);
        host.expect_area_file(before);
        EXPECT_EQ(ownership_of(host.path(HostFile::AreaFile)), row.old);
        EXPECT_EQ(names_in(host.system.path), names);
    }
    // CHECK tells the same problem: "MESSAGES.RA belongs to ..., so SORT and MOVE would ...".
    const ToolResult check = run_metadata_command(host, row, tool, host.command({"check"}));
    const std::string problem = row.refusal.substr(8, row.refusal.find(';') - 8);
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.output.find(problem + ", so SORT and MOVE would refuse it; run as "),
              std::string::npos)
        << check.output;
}

void run_metadata_case(const MetadataCase& row, const ToolCopy& tool) {
    for (const CommandCase& command : command_cases) {
        if (!command.rebuilds)
            continue;
        const TestHost host(message_areas, host_names);
        make_private(host);
        give(host.path(HostFile::AreaFile), row.old);
        give(host.system.path, row.folder);
        give(host.working.path, {0777, 0, 0});
        SCOPED_TRACE(std::string(row.description) + ", command " + command.words[0]);
        if (!row.refusal.empty()) {
            expect_metadata_refused(host, row, tool, command);
            continue;
        }
        const ToolResult result =
            run_metadata_command(host, row, tool, host.command(command.words));
        EXPECT_EQ(result.status, 0) << result.error;
        EXPECT_EQ(result.error, expected_summary(message_areas, old_content_of(host.kind),
                                                 host.area_file_bytes()));
        EXPECT_EQ(ownership_of(host.path(HostFile::AreaFile)), row.expected);
        // The work file is the old file itself under a second name.
        EXPECT_EQ(ownership_of(host.path(HostFile::UndoFile)), row.old);
        host.expect_work_file(old_content_of(host.kind));
    }
}

TEST(SafeReplacement, NewAreaFileKeepsOwnerGroupAndMode) {
    if (!running_as_root())
        GTEST_SKIP() << "only root can give files to the host's users";
    const MetadataCase cases[] = {
        {"root keeps everything",
         {0640, host_user, host_group},
         {},
         {0700, 0, 0},
         {0640, host_user, host_group},
         ""},
        {"root keeps a private file private",
         {0600, host_user, host_user},
         {},
         {0755, 0, 0},
         {0600, host_user, host_user},
         ""},
        {"the owner in the file's group keeps everything",
         {0660, host_user, host_group},
         RunAs{host_user, host_user, {host_group}},
         {0770, 0, host_group},
         {0660, host_user, host_group},
         ""},
        {"an operator in the file's group cannot give it to its owner",
         {0660, host_user, host_group},
         RunAs{operator_user, operator_user, {host_group}},
         {0770, 0, host_group},
         {0660, host_user, host_group},
         "Zelmor: MESSAGES.RA belongs to user 4242; run as user 4242 or as root; nothing was "
         "changed\n"},
        {"an operator outside the group can give it neither owner nor group",
         {0676, host_user, host_group},
         RunAs{operator_user, operator_user, {}},
         {0777, 0, 0},
         {0676, host_user, host_group},
         "Zelmor: MESSAGES.RA belongs to user 4242 and its group 4243, which you are not in; run "
         "as user 4242 or as root; nothing was changed\n"},
        {"the owner outside the file's group cannot give it the group",
         {0666, host_user, host_group},
         RunAs{host_user, host_user, {}},
         {0777, 0, 0},
         {0666, host_user, host_group},
         "Zelmor: MESSAGES.RA belongs to you and its group 4243, which you are not in; run as "
         "root; nothing was changed\n"},
    };
    // Every operator in the table may start the copy if one outside every group can.
    const ToolCopy tool({operator_user, operator_user, {}});
    for (const MetadataCase& row : cases) {
        if (!row.run_as.has_value() || tool.failure.empty())
            run_metadata_case(row, tool);
    }
    if (!tool.failure.empty())
        skip_or_fail("the rows run as an operator: " + tool.failure);
}

// A lock that another program holds is waited for a moment, then refused, nothing changed.
TEST(SafeReplacement, AreaFileHeldByAnotherRunIsRefused) {
    for (const CommandCase& command : command_cases) {
        if (!command.rebuilds)
            continue;
        const TestHost host(file_areas, host_names);
        make_private(host);
        const int held = ::open(host.path(HostFile::AreaFile).c_str(), O_RDONLY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        const ToolResult result = host.run(host.command(command.words));
        ::close(held);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, banner);
        // The test itself holds the lock, and the system names it.
        EXPECT_TRUE(result.error.starts_with(
            "Zelmor: FILES.RA is locked by another program or another run of Zelmor (process " +
            std::to_string(::getpid())))
            << result.error;
        EXPECT_TRUE(result.error.ends_with("; nothing was changed\nZelmor: another run is at work "
                                           "on it; try again when process " +
                                           std::to_string(::getpid()) +
                                           " (zelmor_tests) has ended\n"))
            << result.error;
        host.expect_area_file(old_content_of(host.kind));
        EXPECT_EQ(names_in(host.system.path), std::vector<std::string>{"FILES.RA"});
    }
}

std::vector<std::string> many_names(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t area = 1; area <= count; ++area)
        names.push_back("Area " + std::to_string(area * 7919 % count));
    return names;
}

// The file one command and then the other leave, run one after the other.
std::string serial_result(const std::string& start,
                          const std::vector<std::vector<std::string>>& commands) {
    const TestHost host(message_areas, host_names);
    make_private(host);
    host.write_area_file(start);
    for (const std::vector<std::string>& words : commands)
        EXPECT_EQ(host.run(host.command(words)).status, 0);
    return read_file_bytes(host.path(HostFile::AreaFile));
}

// Two runs at once never interleave: one is refused and the other's effect stands, or both run
// one after the other. Where the lock is let go just before the rename (Windows, which replaces
// no file held open), a run may take it in that moment; it then finds the file replaced under
// it and is refused so.
TEST(EndToEndSafeReplacement, TwoRunsAtOnceNeverLoseAnEffect) {
    const std::vector<std::string> sort = {"sort", "all"};
    const std::vector<std::string> move = {"move", "1", "1000", "20000"};
    const std::string start = make_area_file(message_areas, many_names(30000));
    const std::string sorted = serial_result(start, {sort});
    const std::string moved = serial_result(start, {move});
    const std::string sorted_then_moved = serial_result(start, {sort, move});
    const std::string moved_then_sorted = serial_result(start, {move, sort});
    const std::string busy =
        "Zelmor: MESSAGES.RA is locked by another program or another run of Zelmor";
    const std::string replaced = "Zelmor: MESSAGES.RA was changed by another program while "
                                 "Zelmor worked on it; nothing was changed\n";
    for (int round = 0; round < 12; ++round) {
        const TestHost host(message_areas, host_names);
        make_private(host);
        host.write_area_file(start);
        const std::vector<ToolResult> results =
            run_tools_together({host.run_of(host.command(sort)), host.run_of(host.command(move))});
        const std::string now = read_file_bytes(host.path(HostFile::AreaFile));
        SCOPED_TRACE("round " + std::to_string(round) + ": statuses " +
                     std::to_string(results[0].status) + " " + std::to_string(results[1].status));
        for (const ToolResult& result : results) {
            EXPECT_TRUE(result.status == 0 || result.error.starts_with(busy) ||
                        result.error.starts_with(replaced))
                << result.error;
        }
        if (results[0].status == 0 && results[1].status == 0) {
            if (now != moved_then_sorted) {
                EXPECT_TRUE(same_area_file(message_areas, now, sorted_then_moved))
                    << "nor is it the file of the move, then the sort";
            }
        } else if (results[0].status == 0) {
            EXPECT_TRUE(same_area_file(message_areas, now, sorted));
        } else {
            EXPECT_EQ(results[1].status, 0) << "both runs were refused";
            EXPECT_TRUE(same_area_file(message_areas, now, moved));
        }
    }
}

// The banner must reach the console before any file is touched; a console that takes nothing
// stops the run there, a failure, and a closed pipe is a failed write, not a signal. A reader
// that went away asked for nothing more: AREAS stops there as quietly, with the success status,
// whatever the parent did with SIGPIPE, and an earlier listing stays as it was; a SORT or MOVE,
// whose standard output is only its progress, makes its change all the same.
void expect_change_made_without_reader(const TestHost& host, const CommandCase& command,
                                       const ToolResult& result) {
    EXPECT_EQ(result.status, 0) << result.error;
    host.expect_area_file(clean_result(host.kind, command.words).area_file);
    host.expect_undo_of(old_content_of(host.kind));
    for (const std::string& name : names_in(host.system.path))
        EXPECT_EQ(name.find(".zelmor-"), std::string::npos) << name;
}

TEST(EndToEndSafeReplacement, ConsoleThatCannotBeWrittenStopsTheRunBeforeAnyFile) {
    const struct {
        ConsoleOutput console;
        InheritedPipeSignal pipe_signal;
        int status;
        std::string error;
    } consoles[] = {
        {ConsoleOutput::FullDevice, InheritedPipeSignal::Default, 1,
         "Zelmor: error writing standard output\n"},
        {ConsoleOutput::ClosedPipe, InheritedPipeSignal::Default, 0, ""},
        {ConsoleOutput::ClosedPipe, InheritedPipeSignal::Ignored, 0, ""},
    };
    const std::string earlier_listing = "1 Earlier\r\n";
    for (const auto& console : consoles) {
        for (const CommandCase& command : command_cases) {
            const TestHost host(message_areas, host_names);
            make_private(host);
            write_file_bytes(host.path(HostFile::Listing), earlier_listing);
            ToolRun run = host.run_of(host.command(command.words));
            run.standard_output = console.console;
            run.pipe_signal = console.pipe_signal;
            const ToolResult result = run_tool(run);
            SCOPED_TRACE(command.words[0] + " with status " + std::to_string(console.status));
            EXPECT_FALSE(result.killed_by_signal);
            if (command.rebuilds && console.console == ConsoleOutput::ClosedPipe) {
                expect_change_made_without_reader(host, command, result);
                continue;
            }
            EXPECT_EQ(result.status, console.status);
            EXPECT_EQ(result.error, console.error);
            host.expect_area_file(old_content_of(host.kind));
            EXPECT_EQ(names_in(host.system.path), std::vector<std::string>{"MESSAGES.RA"});
            EXPECT_EQ(names_in(host.working.path), std::vector<std::string>{"MAREAS.RA"});
            EXPECT_EQ(read_file_bytes(host.path(HostFile::Listing)), earlier_listing);
        }
    }
}

// A block moved past its end leaves 599 empty copies of the area before it, a piece of the new
// layout each: more than a few KiB of memory hold.
TEST(SafeReplacementDeathTest, MoveOutOfMemoryIsReportedWithNothingChanged) {
    const TestHost host(message_areas, host_names);
    make_private(host);
    const std::string bigger = make_area_file(message_areas, many_names(1000));
    host.write_area_file(bigger);
    const std::string system_directory = host.system.path.string();
    EXPECT_EXIT(
        {
            ::setenv("RA", system_directory.c_str(), 1);
            handle_failed_allocations();
            limit_allocations(4 * 1024);
            move_areas(message_areas, 2, 600, 700, Preview::Off);
            std::_Exit(0);
        },
        testing::ExitedWithCode(1),
        "^Zelmor: not enough memory; nothing was changed\n" + memory_next_step_line + "$");
    host.expect_area_file(bigger);
    EXPECT_EQ(names_in(host.system.path), std::vector<std::string>{"MESSAGES.RA"});
}

} // namespace
