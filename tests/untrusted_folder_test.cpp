// The replacement in a system folder that others may write to, and against bad luck: links
// planted by another user, access lists, RA switched to another folder during a run, names
// that only look like the tool's, leftovers of other users, files far too large, a file size
// limit, locks held by readers and by a run just killed, and the listing's owner and mode.
// After every refusal every folder involved is unchanged, byte for byte and mode for mode.
#include "tests/support/access_list.h"
#include "tests/support/area_fixture.h"
#include "tests/support/change_summary.h"
#include "tests/support/fault_log.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/test_host.h"
#include "tests/support/test_users.h"
#include "tests/support/tool_copy.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> host_names = {"General", "", "Local Sales", "zeta", "Alpha"};

// A user who is neither the host's nor the tester's, for links and files planted in the folder.
constexpr unsigned intruder = 4244;

void watch_operations(ToolRun& run, const fs::path& folder, const fs::path& log) {
    const auto preloading = preloading_the_injector();
    run.extra_environment.insert(run.extra_environment.end(), preloading.begin(), preloading.end());
    run.extra_environment.insert(
        run.extra_environment.end(),
        {{"ZELMOR_FAULT_DIRECTORY", folder.string()}, {"ZELMOR_FAULT_LOG", log.string()}});
}

long number_of(const std::vector<std::string>& operations, const std::string& operation) {
    for (std::size_t index = 0; index < operations.size(); ++index) {
        if (operations[index] == operation)
            return static_cast<long>(index) + 1;
    }
    ADD_FAILURE() << "no operation " << operation;
    return 0;
}

const std::vector<std::vector<std::string>> every_command = {
    {"move", "1", "1", "3"}, {"sort", "all"}, {"areas"}};

// A host whose system folder another user may write to, and a folder of root's elsewhere with
// a file that such a user must never reach through the tool.
struct SharedHost {
    TestHost host{message_areas, host_names};
    TemporaryDirectory elsewhere;
    fs::path secret = elsewhere.path / "secret.dat";

    SharedHost() {
        give(host.system.path, 0777, 0, 0);
        write_area_file(secret, message_areas, {"Root's", "own", "file"});
        give(secret, 0644, 0, 0);
    }

    std::string expanded(std::string text) const {
        const std::string mark = "{system}";
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), host.system.path.string());
        return text;
    }
};

struct LinkRow {
    std::string description;
    std::function<void(SharedHost&)> plant;
    std::string error;
};

// A link that the running user, or the owner of the folder it stands in, did not make is never
// followed, however far along the chain it stands.
std::vector<LinkRow> untrusted_links() {
    const std::string nobody = user_name(other_user);
    return {
        {"another user's link at the area file's name",
         [](SharedHost& shared) {
             fs::remove(shared.host.path(HostFile::AreaFile));
             fs::create_symlink(shared.secret, shared.host.path(HostFile::AreaFile));
             give(shared.host.path(HostFile::AreaFile), 0, other_user, other_user);
         },
         "Zelmor: MESSAGES.RA leads through the link {system}/MESSAGES.RA, which belongs to " +
             nobody +
             ", neither you nor the owner of the folder it stands in; nothing was "
             "changed\n" +
             untrusted_link_next_step},
        {"root's link to another user's link in a folder of the system folder",
         [](SharedHost& shared) {
             const fs::path folder = shared.host.system.path / "hosts";
             fs::create_directory(folder);
             give(folder, 0777, other_user, other_user);
             fs::create_symlink(shared.secret, folder / "MESSAGES.RA");
             give(folder / "MESSAGES.RA", 0, intruder, intruder);
             fs::remove(shared.host.path(HostFile::AreaFile));
             fs::create_symlink("hosts/MESSAGES.RA", shared.host.path(HostFile::AreaFile));
         },
         "Zelmor: MESSAGES.RA leads through the link {system}/hosts/MESSAGES.RA, which belongs "
         "to " +
             user_name(intruder) +
             ", neither you nor the owner of the folder it stands in; nothing was changed\n" +
             untrusted_link_next_step},
        {"root's link to a folder that is another user's link",
         [](SharedHost& shared) {
             fs::create_symlink(shared.elsewhere.path, shared.host.system.path / "hosts");
             give(shared.host.system.path / "hosts", 0, other_user, other_user);
             fs::rename(shared.secret, shared.elsewhere.path / "MESSAGES.RA");
             fs::remove(shared.host.path(HostFile::AreaFile));
             fs::create_symlink("hosts/MESSAGES.RA", shared.host.path(HostFile::AreaFile));
         },
         "Zelmor: MESSAGES.RA leads through the link {system}/hosts, which belongs to " + nobody +
             ", neither you nor the owner of the folder it stands in; nothing was changed\n" +
             untrusted_link_next_step},
        {"root's link that leads nowhere",
         [](SharedHost& shared) {
             fs::remove(shared.host.path(HostFile::AreaFile));
             fs::create_symlink(shared.elsewhere.path / "gone.dat",
                                shared.host.path(HostFile::AreaFile));
         },
         "Zelmor: MESSAGES.RA leads through the link {system}/MESSAGES.RA to a file that does "
         "not exist; nothing was changed\nZelmor: point the link at the area file, or put the "
         "area file where it leads\n"},
    };
}

TEST(UntrustedFolder, LinksNobodyTrustedAreNeverFollowed) {
    if (!running_as_root())
        GTEST_SKIP() << "links of other users can only be made by root";
    for (const LinkRow& row : untrusted_links()) {
        for (const std::vector<std::string>& words : every_command) {
            SharedHost shared;
            row.plant(shared);
            const Snapshot system = snapshot_of(shared.host.system.path);
            const Snapshot elsewhere = snapshot_of(shared.elsewhere.path);
            const ToolResult result = shared.host.run(shared.host.command(words));
            SCOPED_TRACE(row.description + ", command " + words[0]);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.output, banner);
            EXPECT_EQ(result.error, shared.expanded(row.error));
            EXPECT_EQ(snapshot_of(shared.host.system.path), system);
            EXPECT_EQ(snapshot_of(shared.elsewhere.path), elsewhere);
            EXPECT_TRUE(fs::is_empty(shared.host.working.path)) << "a listing was made";
        }
    }
}

// The owner of the system folder may link the area file anywhere: the link is followed and
// stays, and the file it leads to is replaced in its own folder.
TEST(UntrustedFolder, LinkOfTheFolderOwnerIsFollowed) {
    if (!running_as_root())
        GTEST_SKIP() << "the folder can only be given to another user by root";
    SharedHost shared;
    give(shared.host.system.path, 0755, host_user, host_group);
    const fs::path real = shared.elsewhere.path / "areas.dat";
    fs::rename(shared.host.path(HostFile::AreaFile), real);
    fs::create_symlink(real, shared.host.path(HostFile::AreaFile));
    give(shared.host.path(HostFile::AreaFile), 0, host_user, host_group);
    const ToolResult result = shared.host.run(shared.host.command({"sort", "all"}));
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(fs::read_symlink(shared.host.path(HostFile::AreaFile)), real);
    EXPECT_EQ(area_names_of(message_areas, read_file_bytes(real)),
              (std::vector<std::string>{"Alpha", "General", "Local Sales", "zeta", ""}));
    shared.host.expect_work_file(make_area_file(message_areas, host_names));
}

bool access_lists_available(const fs::path& folder) {
    return run_command("setfacl -m u:" + std::to_string(other_user) + ":r '" + folder.string() +
                       "' 2>/dev/null") &&
           run_command("setfacl -b '" + folder.string() + "'");
}

// The users an access list names, and the owning group it holds to reading, keep exactly their
// access: the new file and the work file carry the list; and a folder's default list, which
// every new file inherits, is not given to a file that had none.
TEST(UntrustedFolder, AccessListsGoWithTheFileAndNoOtherComes) {
    const TestHost probe(message_areas, host_names);
    if (!access_lists_available(probe.system.path)) {
        if (std::getenv("CI") != nullptr)
            FAIL() << "setfacl and getfacl must be installed";
        GTEST_SKIP() << "setfacl and getfacl are not installed, or the file system has no lists";
    }
    const std::string user = std::to_string(other_user);
    for (const std::vector<std::string>& words : {every_command[0], every_command[1]}) {
        const TestHost host(message_areas, host_names);
        const fs::path area = host.path(HostFile::AreaFile);
        ASSERT_TRUE(run_command("chmod 0660 '" + area.string() + "' && setfacl -m u:" + user +
                                ":rw,g::r,m::rw '" + area.string() + "'"));
        const std::string listed = access_list_of(area);
        ASSERT_NE(listed.find("user:" + user), std::string::npos) << listed;
        const ToolResult result = host.run(host.command(words));
        SCOPED_TRACE(words[0]);
        EXPECT_EQ(result.status, 0) << result.error;
        EXPECT_NE(host.area_file_bytes(), make_area_file(message_areas, host_names));
        EXPECT_EQ(access_list_of(area), listed);
        EXPECT_EQ(access_list_of(host.path(HostFile::UndoFile)), listed);
    }
    const TestHost host(message_areas, host_names);
    const fs::path area = host.path(HostFile::AreaFile);
    ASSERT_TRUE(run_command("chmod 0640 '" + area.string() + "' && setfacl -d -m u:" + user +
                            ":rwx '" + host.system.path.string() + "'"));
    const std::string plain = access_list_of(area);
    const ToolResult result = host.run(host.command({"sort", "all"}));
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(access_list_of(area), plain) << "the folder's default list came with the new file";
}

// With RA a link that is pointed at another host's folder while a SORT runs, the run finishes
// in the folder it began in: that host is sorted and keeps its undo, the other is untouched.
TEST(UntrustedFolder, SystemFolderIsResolvedOnce) {
    const TemporaryDirectory hosts;
    for (const char* name : {"hostA", "hostB"}) {
        fs::create_directory(hosts.path / name);
        write_area_file(hosts.path / name / "MESSAGES.RA", message_areas, host_names);
        write_file_bytes(hosts.path / name / "MESSAGES.TMP",
                         make_area_file(message_areas, {std::string("Undo of ") + name}));
        write_file_bytes(hosts.path / name / "MESSAGES.SRT", "Stale\r\n");
    }
    const fs::path current = hosts.path / "current";
    fs::create_symlink("hostA", current);
    const Snapshot host_b = snapshot_of(hosts.path / "hostB");
    const TemporaryDirectory working;
    const TemporaryDirectory logs;
    ToolRun run = {.words = {"messages", "sort", "all"},
                   .system_directory = current,
                   .working_directory = working.path};
    watch_operations(run, current, logs.path / "clean");
    ASSERT_EQ(run_tool(run).status, 0);
    const long after_lock = number_of(logged_operations(logs.path / "clean"), "lock MESSAGES.RA");
    write_area_file(hosts.path / "hostA/MESSAGES.RA", message_areas, host_names);
    write_file_bytes(hosts.path / "hostA/MESSAGES.TMP", make_area_file(message_areas, {"Older"}));
    write_file_bytes(hosts.path / "hostA/MESSAGES.SRT", "Stale\r\n");
    run.extra_environment = {};
    watch_operations(run, current, logs.path / "switched");
    run.extra_environment.insert(run.extra_environment.end(),
                                 {{"ZELMOR_SWITCH_AT", std::to_string(after_lock + 1)},
                                  {"ZELMOR_SWITCH_LINK", current.string()},
                                  {"ZELMOR_SWITCH_TO", "hostB"}});
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(fs::read_symlink(current), "hostB") << "the link was never switched";
    EXPECT_EQ(snapshot_of(hosts.path / "hostB"), host_b);
    EXPECT_EQ(area_names_of(message_areas, read_file_bytes(hosts.path / "hostA/MESSAGES.RA")),
              (std::vector<std::string>{"Alpha", "General", "Local Sales", "zeta", ""}));
    EXPECT_EQ(read_file_bytes(hosts.path / "hostA/MESSAGES.TMP"),
              make_area_file(message_areas, host_names));
    EXPECT_FALSE(fs::exists(hosts.path / "hostA/MESSAGES.SRT"));
}

// Names that only look like the tool's, files of the tool's pattern that a run left, a stale
// sorted list and new file, and the earlier undo.
const std::vector<std::string> look_alikes = {"MESSAGES.RA.zelmor-before-upgrade",
                                              "MESSAGES.TMP.zelmor-notes-june",
                                              "MESSAGES.RA.zelmor-0123456789ABCDEF"};
const std::string leftover_new_file = "MESSAGES.RA.zelmor-0123456789abcdef";

void prepare_names(const TestHost& host) {
    for (const std::string& name : look_alikes)
        write_file_bytes(host.system.path / name, "the operator's own notes\n");
    write_file_bytes(host.system.path / leftover_new_file, "half a new file");
    write_file_bytes(host.path(HostFile::SortedList), "Stale\r\n");
    write_file_bytes(host.path(HostFile::NewFile), "stale new file");
    write_file_bytes(host.path(HostFile::UndoFile), make_area_file(message_areas, {"Undo"}));
}

struct RefusalRow {
    std::string description;
    std::vector<std::string> words;
    std::function<void(const TestHost&)> prepare;
    std::string error_start;
};

std::vector<RefusalRow> refusal_rows() {
    const auto nothing = [](const TestHost&) {};
    const auto append_byte = [](const TestHost& host) {
        write_file_bytes(host.path(HostFile::AreaFile), host.area_file_bytes() + "x");
    };
    const auto too_many = [](const TestHost& host) {
        fs::resize_file(host.path(HostFile::AreaFile), 65535 * message_areas.record_size);
    };
    const auto control_character = [](const TestHost& host) {
        host.write_area_file(make_area_file(message_areas, {"Tab\there", "Plain"}));
    };
    return {
        {"upper too large", {"messages", "sort", "1", "9"}, nothing, ""},
        {"not whole records",
         {"messages", "sort", "all"},
         append_byte,
         "Zelmor: MESSAGES.RA is not a whole number"},
        {"more areas than numbers",
         {"messages", "move", "1", "1", "3"},
         too_many,
         "Zelmor: MESSAGES.RA holds more than 65534 areas"},
        {"a control character",
         {"messages", "sort", "all"},
         control_character,
         "Zelmor: MESSAGES.RA area 1 has a control character"},
        {"a block past the last area",
         {"messages", "move", "1", "2", "65534"},
         nothing,
         "Zelmor: the moved areas would end at area 65535"},
    };
}

TEST(UntrustedFolder, RefusalsRemoveNothing) {
    for (const RefusalRow& row : refusal_rows()) {
        const TestHost host(message_areas, host_names);
        prepare_names(host);
        row.prepare(host);
        const Snapshot before = snapshot_of(host.system.path);
        const ToolResult result = host.run(row.words);
        SCOPED_TRACE(row.description);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.error.starts_with(row.error_start)) << result.error;
        EXPECT_EQ(snapshot_of(host.system.path), before);
    }
}

// A success removes the tool's own leftover, the stale sorted list and new file, and nothing
// that merely begins like a name of the tool's.
TEST(UntrustedFolder, SuccessRemovesOnlyWhatIsTheTools) {
    const TestHost host(message_areas, host_names);
    prepare_names(host);
    const ToolResult result = host.run(host.command({"sort", "all"}));
    EXPECT_EQ(result.status, 0) << result.error;
    std::vector<std::string> expected = look_alikes;
    expected.insert(expected.end(),
                    {"MESSAGES.HIS", "MESSAGES.RA", "MESSAGES.T02", "MESSAGES.TMP"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(host.system.path), expected);
    for (const std::string& name : look_alikes)
        EXPECT_EQ(read_file_bytes(host.system.path / name), "the operator's own notes\n");
    host.expect_work_file(make_area_file(message_areas, host_names));
}

// In a sticky folder that everybody may write to, a file of the tool's pattern that another
// user made is no leftover of the operator's: it is left with a warning, and blocks nothing.
TEST(UntrustedFolder, AnotherUsersFileOfThePatternIsLeftAlone) {
    if (!running_as_root())
        GTEST_SKIP() << "files of other users can only be made by root";
    const TestHost host(message_areas, host_names);
    give(host.system.path, 01777, 0, 0);
    give(host.working.path, 0777, 0, 0);
    give(host.path(HostFile::AreaFile), 0644, host_user, host_group);
    const fs::path foreign = host.system.path / leftover_new_file;
    const fs::path odd = host.system.path / "MESSAGES.RA.zelmor-x";
    for (const fs::path& path : {foreign, odd}) {
        write_file_bytes(path, "not yours");
        give(path, 0644, intruder, intruder);
    }
    const RunAs as_host_user = {.user = host_user, .group = host_group};
    const ToolCopy tool(as_host_user);
    if (!tool.failure.empty()) {
        skip_or_fail("the run as the host's user: " + tool.failure);
        return;
    }
    ToolRun run = host.run_of(host.command({"sort", "all"}));
    run.run_as = as_host_user;
    run.tool = tool.path;
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.error,
              "Zelmor: warning: " + foreign.string() +
                  " is left where it is: it is not a file that Zelmor may remove\n" +
                  expected_summary(message_areas, make_area_file(message_areas, host_names),
                                   host.area_file_bytes()));
    EXPECT_EQ(read_file_bytes(foreign), "not yours");
    EXPECT_EQ(read_file_bytes(odd), "not yours");
}

// A file far larger than any area file is refused from its size, before a byte of it is read
// or mapped (a sparse 16 GiB file would otherwise fill the memory).
TEST(UntrustedFolder, HugeFileIsRefusedFromItsSize) {
    const std::uint64_t huge = 16ull << 30;
    const struct {
        std::uint64_t size;
        std::string error;
    } rows[] = {
        {huge, "Zelmor: MESSAGES.RA is not a whole number of 224-byte records; nothing was "
               "changed\nZelmor: MESSAGES.RA ends in 128 bytes after area 76695844, less than a "
               "whole 224-byte record; put back a whole copy of the file, or cut it to its first "
               "65534 areas (14679616 bytes)\n"},
        {huge / 224 * 224, "Zelmor: MESSAGES.RA holds more than 65534 areas; nothing was "
                           "changed\nZelmor: MESSAGES.RA holds 76695844 areas, more than 65534; "
                           "only 65534 areas have numbers; cut the file to its first 65534 areas "
                           "(14679616 bytes)\n"},
    };
    for (const auto& row : rows) {
        for (const std::vector<std::string>& words : {every_command[0], every_command[1]}) {
            const TestHost host(message_areas, host_names);
            fs::resize_file(host.path(HostFile::AreaFile), row.size);
            const TemporaryDirectory logs;
            ToolRun run = host.run_of(host.command(words));
            watch_operations(run, host.system.path, logs.path / "log");
            const ToolResult result = run_tool(run);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.error, row.error);
            for (const std::string& operation : logged_operations(logs.path / "log")) {
                EXPECT_FALSE(operation.starts_with("map ") || operation.starts_with("read "))
                    << operation;
            }
            EXPECT_EQ(fs::file_size(host.path(HostFile::AreaFile)), row.size);
        }
    }
}

// AREAS reads the file in pieces: a file with more areas than there are numbers is listed
// whole, each area by its position.
TEST(UntrustedFolder, ListingReadsAFileOfAnySize) {
    const TestHost host(message_areas, {});
    std::string bytes = make_area_file(message_areas, std::vector<std::string>(70000, ""));
    const std::string last =
        make_area_record(message_areas, "Past the numbers", HostBytes::Zero, 1);
    bytes.replace(69999 * last.size(), last.size(), last);
    host.write_area_file(bytes);
    const ToolResult result = host.run(host.command({"areas"}));
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(read_file_bytes(host.path(HostFile::Listing)), "70000 Past the numbers\r\n");
}

// A listing far longer than one write of it: every line in its place.
TEST(UntrustedFolder, LongListingIsWrittenWhole) {
    std::vector<std::string> names;
    std::string expected;
    for (std::size_t area = 1; area <= 20000; ++area) {
        names.push_back(area % 5 == 0 ? "" : "Area number " + std::to_string(area));
        if (!names.back().empty())
            expected += std::to_string(area) + " " + names.back() + "\r\n";
    }
    const TestHost host(message_areas, names);
    const ToolResult result = host.run(host.command({"areas"}));
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(read_file_bytes(host.path(HostFile::Listing)), expected);
}

// Under a file size limit, as a full disk would set, the tool's write fails with a report
// instead of the signal that would end it silently.
TEST(UntrustedFolder, FileSizeLimitIsAFailedWrite) {
    // The first area sorts last, so that the sort has a new file to write.
    std::vector<std::string> names(300, "Area");
    names.front() = "Zeta";
    const TestHost host(message_areas, names);
    const Snapshot before = snapshot_of(host.system.path);
    ToolRun run = host.run_of(host.command({"sort", "all"}));
    run.file_size_limit = 8192;
    const ToolResult result = run_tool(run);
    EXPECT_FALSE(result.killed_by_signal) << result.status;
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.error.find(": File too large\n"), std::string::npos) << result.error;
    EXPECT_EQ(snapshot_of(host.system.path), before);
}

// A program that only reads the file may hold a shared lock; it is not called a run of the
// tool, and the refusal comes after a short wait, nothing changed.
TEST(UntrustedFolder, LockOfAReaderIsReportedAsItIs) {
    const TestHost host(message_areas, host_names);
    prepare_names(host);
    const int held = ::open(host.path(HostFile::AreaFile).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);
    const Snapshot before = snapshot_of(host.system.path);
    const ToolResult result = host.run(host.command({"sort", "all"}));
    ::close(held);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.error.starts_with(
        "Zelmor: MESSAGES.RA is locked by another program or another run of Zelmor"))
        << result.error;
    EXPECT_EQ(result.error.find("in use by another run"), std::string::npos);
    EXPECT_EQ(snapshot_of(host.system.path), before);
}

// The system lets a killed run's lock go some time after the run itself: a rerun at once must
// still go through.
TEST(UntrustedFolder, RerunRightAfterAKilledRunGoesThrough) {
    const std::vector<std::string> names(20000, "Area");
    const TestHost probe(message_areas, names);
    const TemporaryDirectory logs;
    ToolRun clean = probe.run_of(probe.command({"sort", "all"}));
    watch_operations(clean, probe.system.path, logs.path / "clean");
    ASSERT_EQ(run_tool(clean).status, 0);
    long write = 0;
    for (const std::string& operation : logged_operations(logs.path / "clean")) {
        ++write;
        if (operation.starts_with("write MESSAGES.RA.zelmor-"))
            break;
    }
    for (int round = 0; round < 10; ++round) {
        const TestHost host(message_areas, names);
        ToolRun killed = host.run_of(host.command({"sort", "all"}));
        watch_operations(killed, host.system.path, logs.path / std::to_string(round));
        killed.extra_environment.emplace_back("ZELMOR_KILL_AT", std::to_string(write));
        ASSERT_TRUE(run_tool(killed).killed_by_signal);
        const ToolResult rerun = host.run(host.command({"sort", "all"}));
        EXPECT_EQ(rerun.status, 0) << rerun.error;
    }
}

std::unique_ptr<TestHost> host_with_earlier_undo() {
    auto host = std::make_unique<TestHost>(message_areas, host_names);
    write_file_bytes(host->path(HostFile::UndoFile), make_area_file(message_areas, {"Older"}));
    return host;
}

// The number of an operation in a run of the command on a twin of the host, as it stands.
long operation_number_on_twin(const TestHost& host, const std::vector<std::string>& words,
                              const std::string& operation, const fs::path& log) {
    const TestHost twin(message_areas, {});
    for (const std::string& name : names_in(host.system.path))
        fs::copy_file(host.system.path / name, twin.system.path / name,
                      fs::copy_options::overwrite_existing);
    ToolRun run = twin.run_of(twin.command(words));
    watch_operations(run, twin.system.path, log);
    EXPECT_EQ(run_tool(run).status, 0);
    return number_of(logged_operations(log), operation);
}

// A run killed after its commit, before the history moved up to make room for the old content,
// leaves it under its private name; the next run puts it in place before its own work, the
// history moved as the killed run would have moved it, so that even where that run's own
// commit fails, the undo is the last command's and the earlier one is state 2.
TEST(UntrustedFolder, UndoOfAKilledRunIsPutInPlaceByTheNext) {
    const std::string before = make_area_file(message_areas, host_names);
    const TemporaryDirectory logs;
    const std::unique_ptr<TestHost> host = host_with_earlier_undo();
    const std::vector<std::string> sort = {"sort", "all"};
    ToolRun killed = host->run_of(host->command(sort));
    watch_operations(killed, host->system.path, logs.path / "killed");
    killed.extra_environment.emplace_back(
        "ZELMOR_KILL_AT", std::to_string(operation_number_on_twin(
                              *host, sort, "rename MESSAGES.T02", logs.path / "sort")));
    ASSERT_TRUE(run_tool(killed).killed_by_signal);
    const std::string sorted = host->area_file_bytes();
    ASSERT_NE(sorted, before);
    // The area file, the earlier undo, the index and the old content under its private name.
    ASSERT_EQ(names_in(host->system.path).size(), 4u) << "no undo under a private name";

    const std::vector<std::string> move = {"move", "1", "1", "3"};
    ToolRun failed = host->run_of(host->command(move));
    watch_operations(failed, host->system.path, logs.path / "failed");
    failed.extra_environment.emplace_back(
        "ZELMOR_FAULT_AT", std::to_string(operation_number_on_twin(
                               *host, move, "rename MESSAGES.RA", logs.path / "move")));
    EXPECT_EQ(run_tool(failed).status, 1);
    host->expect_area_file(sorted);
    EXPECT_EQ(
        names_in(host->system.path),
        (std::vector<std::string>{"MESSAGES.HIS", "MESSAGES.RA", "MESSAGES.T02", "MESSAGES.TMP"}));
    host->expect_work_file(before);
    EXPECT_TRUE(same_area_file(message_areas, read_file_bytes(host->system.path / "MESSAGES.T02"),
                               make_area_file(message_areas, {"Older"})));
    // The killed run named its old content before its commit, so the history knows its command.
    const ToolResult history = host->run(host->command({"history"}));
    EXPECT_NE(history.output.find("SORT ALL\n"), std::string::npos) << history.output;
}

// The listing keeps an earlier listing's owner and mode, is the running user's alone while it
// is made, and what a killed AREAS left is removed by the next AREAS in that folder.
TEST(UntrustedFolder, ListingKeepsOwnerAndModeAndIsPrivateInProgress) {
    if (!running_as_root())
        GTEST_SKIP() << "an earlier listing of another user can only be made by root";
    const TestHost host(message_areas, host_names);
    const fs::path listing = host.path(HostFile::Listing);
    write_file_bytes(listing, "1 Old\r\n");
    give(listing, 0600, 1000, 1000);
    ASSERT_EQ(host.run(host.command({"areas"})).status, 0);
    struct stat status {};
    ASSERT_EQ(::stat(listing.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_uid, 1000u);
    EXPECT_EQ(read_file_bytes(listing), "1 General\r\n3 Local Sales\r\n4 zeta\r\n5 Alpha\r\n");

    const TemporaryDirectory logs;
    write_file_bytes(host.working.path / "MAREAS.RA.zelmor-mine", "mine");
    ToolRun probe = host.run_of(host.command({"areas"}));
    watch_operations(probe, host.working.path, logs.path / "probe");
    ASSERT_EQ(run_tool(probe).status, 0);
    std::string write;
    for (const std::string& operation : logged_operations(logs.path / "probe")) {
        if (operation.starts_with("write MAREAS.RA.zelmor-"))
            write = operation;
    }
    ToolRun killed = host.run_of(host.command({"areas"}));
    watch_operations(killed, host.working.path, logs.path / "killed");
    killed.extra_environment.emplace_back(
        "ZELMOR_KILL_AT", std::to_string(number_of(logged_operations(logs.path / "probe"), write)));
    ASSERT_TRUE(run_tool(killed).killed_by_signal);
    std::vector<std::string> left;
    for (const std::string& name : names_in(host.working.path)) {
        if (name.size() == std::string("MAREAS.RA.zelmor-").size() + 16) {
            left.push_back(name);
            ASSERT_EQ(::stat((host.working.path / name).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0600u) << "the listing in progress was not private";
        }
    }
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(host.run(host.command({"areas"})).status, 0);
    EXPECT_EQ(names_in(host.working.path),
              (std::vector<std::string>{"MAREAS.RA", "MAREAS.RA.zelmor-mine"}));
}

// An empty listing that another user planted in a folder everyone may write to, with or
// without the sticky bit, gives the new listing nothing: the new one is the running user's, of
// the mode the user's umask gives a new file, and takes the planted one's name by a rename, so
// that the planted file itself is never written. One of the folder's owner there is trusted,
// and its owner and mode are kept.
TEST(UntrustedFolder, ListingTakesNothingFromOnePlantedInASharedFolder) {
    if (!running_as_root())
        GTEST_SKIP() << "a listing of another user can only be planted by root";
    const std::string listed_lines = "1 General\r\n3 Local Sales\r\n4 zeta\r\n5 Alpha\r\n";
    const struct {
        unsigned folder_mode;
        unsigned folder_owner;
        unsigned earlier_owner;
        unsigned new_owner;
        unsigned new_mode;
    } cases[] = {
        {01777, 0, other_user, 0, 0600},
        {0777, 0, other_user, 0, 0600},
        {01777, host_user, host_user, host_user, 0644},
        {0777, host_user, host_user, host_user, 0644},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE("folder " + std::to_string(row.folder_mode) + " of user " +
                     std::to_string(row.folder_owner) + ", listing of user " +
                     std::to_string(row.earlier_owner));
        const TestHost host(message_areas, host_names);
        give(host.path(HostFile::AreaFile), 0600, 0, 0);
        give(host.system.path, 0700, 0, 0);
        give(host.working.path, row.folder_mode, row.folder_owner, row.folder_owner);
        const fs::path listing = host.path(HostFile::Listing);
        write_file_bytes(listing, "");
        give(listing, 0644, row.earlier_owner, row.earlier_owner);
        const TemporaryDirectory elsewhere;
        fs::create_hard_link(listing, elsewhere.path / "planted");
        const mode_t usual_mask = ::umask(077);
        const ToolResult result = host.run(host.command({"areas"}));
        ::umask(usual_mask);
        EXPECT_EQ(result.status, 0) << result.error;
        struct stat status {};
        ASSERT_EQ(::stat(listing.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, row.new_owner);
        EXPECT_EQ(status.st_mode & 07777, row.new_mode);
        EXPECT_EQ(read_file_bytes(listing), listed_lines);
        EXPECT_EQ(read_file_bytes(elsewhere.path / "planted"), "") << "written through the plant";
        EXPECT_EQ(names_in(host.working.path), std::vector<std::string>{"MAREAS.RA"});
    }
}

} // namespace
