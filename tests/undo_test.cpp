// UNDO as an operator uses it: after a SORT, after a MOVE and after an UNDO (a redo), through a
// linked area file, with owners, modes and access lists, and against a work file of someone
// else's. Each step's area file and work file are compared byte for byte with what the one
// before left, and what the tool says with the summary worked out from the two files. The
// refusals of single runs are rows of the command table, and faults and kills are in
// fault_injection_test.cpp.
#include "tests/support/access_list.h"
#include "tests/support/area_fixture.h"
#include "tests/support/area_models.h"
#include "tests/support/change_summary.h"
#include "tests/support/fault_log.h"
#include "tests/support/test_host.h"
#include "tests/support/tool_copy.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> host_names = {"Zeta Net",      "",       "announcements",
                                             "C Programming", "Pascal", "General"};

// Runs an UNDO and holds it to the exchange: the area file holds what the work file held, and
// the other way round.
void expect_undo(const TestHost& host, const std::string& area_file, const std::string& work_file) {
    const ToolResult result = host.run(host.command({"undo"}));
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.output, banner);
    EXPECT_EQ(result.error, expected_undo_summary(host.kind, area_file, work_file));
    host.expect_area_file(work_file);
    host.expect_work_file(area_file);
    for (const std::string& name : names_in(host.system.path))
        EXPECT_EQ(name.find(".zelmor-"), std::string::npos) << name << " was left behind";
}

TEST(EndToEndUndo, TakesBackSortAndMoveAndItself) {
    for (const AreaKind* kind : area_kinds()) {
        SCOPED_TRACE(kind->command_word);
        const TestHost host(*kind, host_names);
        const std::string original = host.area_file_bytes();
        ASSERT_EQ(host.run(host.command({"sort", "all"})).status, 0);
        const std::string sorted = host.area_file_bytes();
        ASSERT_NE(sorted, original);
        expect_undo(host, sorted, original);
        // Run again, UNDO takes the undo back.
        expect_undo(host, original, sorted);
        ASSERT_EQ(host.run(host.command({"move", "1", "2", "9"})).status, 0);
        const std::string moved = host.area_file_bytes();
        ASSERT_EQ(moved, moved_file(*kind, sorted, 1, 2, 9));
        expect_undo(host, moved, sorted);
        expect_undo(host, sorted, moved);
    }
}

// The preview of an UNDO says what it would exchange and leaves both files as they were.
TEST(EndToEndUndo, PreviewTouchesNeither) {
    const TestHost host(message_areas, host_names);
    const std::string original = host.area_file_bytes();
    ASSERT_EQ(host.run(host.command({"move", "2", "3", "8"})).status, 0);
    const std::string moved = host.area_file_bytes();
    const ToolResult result = host.run({"-n", "messages", "undo"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, banner);
    EXPECT_EQ(result.error, expected_undo_summary(message_areas, moved, original, Preview::On));
    host.expect_area_file(moved);
    host.expect_work_file(original);
}

// Through a link, the file it leads to takes the work file's place in its own folder, and the
// link stays as it was.
TEST(Undo, ThroughALinkTheLinkStays) {
    for (const bool relative : {false, true}) {
        const TestHost host(message_areas, host_names);
        const std::string original = host.area_file_bytes();
        const fs::path real = host.system.path / "hosts" / "areas.dat";
        fs::create_directory(real.parent_path());
        fs::rename(host.path(HostFile::AreaFile), real);
        const fs::path link_text = relative ? fs::path("hosts/areas.dat") : real;
        fs::create_symlink(link_text, host.path(HostFile::AreaFile));
        ASSERT_EQ(host.run(host.command({"sort", "all"})).status, 0);
        const std::string sorted = read_file_bytes(real);
        const ToolResult result = host.run(host.command({"undo"}));
        SCOPED_TRACE(relative ? "a relative link" : "an absolute link");
        EXPECT_EQ(result.status, 0) << result.error;
        EXPECT_EQ(fs::read_symlink(host.path(HostFile::AreaFile)), link_text);
        EXPECT_TRUE(same_area_file(message_areas, read_file_bytes(real), original));
        host.expect_work_file(sorted);
        EXPECT_EQ(names_in(real.parent_path()), std::vector<std::string>{"areas.dat"});
    }
}

struct Metadata {
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
    std::string access_list;
    bool operator==(const Metadata&) const = default;
};

Metadata metadata_of(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        std::abort();
    return {status.st_mode & 07777, status.st_uid, status.st_gid, access_list_of(path)};
}

// Where the file system has no hard links, the old content is kept as a copy, which must carry
// the same metadata as the old file itself would.
enum class HardLinks { Made, Missing };

ToolResult run_with(const TestHost& host, const std::vector<std::string>& words, HardLinks links) {
    ToolRun run = host.run_of(host.command(words));
    if (links == HardLinks::Missing) {
        run.extra_environment = preloading_the_injector();
        run.extra_environment.insert(run.extra_environment.end(),
                                     {{"ZELMOR_FAULT_DIRECTORY", host.system.path.string()},
                                      {"ZELMOR_FAULT_LOG", "/dev/null"},
                                      {"ZELMOR_NO_LINKS", "1"}});
    }
    return run_tool(run);
}

// The content put back takes the area file's owner, group, mode and access list as they are
// now, so that an access taken away after a command stays away; the content put aside keeps
// the metadata it had as the area file. After a SORT the work file is the old file itself, or
// a copy of it where the file system has no hard links.
void expect_access_as_it_is_now(HardLinks links) {
    const TestHost host(message_areas, host_names);
    const fs::path area = host.path(HostFile::AreaFile);
    if (!run_command("chown 4242:4243 '" + area.string() + "' && chmod 0640 '" + area.string() +
                     "' && setfacl -m u:4244:rw,m::rw '" + area.string() + "' 2>/dev/null")) {
        if (std::getenv("CI") != nullptr)
            FAIL() << "setfacl must be installed";
        GTEST_SKIP() << "setfacl is not installed, or the file system has no access lists";
    }
    const Metadata before = metadata_of(area);
    ASSERT_EQ(run_with(host, {"sort", "all"}, links).status, 0);
    EXPECT_EQ(metadata_of(area), before);
    EXPECT_EQ(metadata_of(host.path(HostFile::UndoFile)), before);
    // The operator takes away the access of user 4244 and the group's, after the SORT.
    ASSERT_TRUE(
        run_command("setfacl -b '" + area.string() + "' && chmod 0600 '" + area.string() + "'"));
    const Metadata now = metadata_of(area);
    // The undo, then the redo: the work file held the old mode and list, the area file the new.
    for (const char* step : {"undo", "redo"}) {
        SCOPED_TRACE(step);
        const Metadata put_aside = metadata_of(area);
        ASSERT_EQ(run_with(host, {"undo"}, links).status, 0);
        EXPECT_EQ(metadata_of(area), now);
        EXPECT_EQ(metadata_of(host.path(HostFile::UndoFile)), put_aside);
    }
}

TEST(Undo, ThePutBackContentTakesTheAreaFilesAccessAsItIsNow) {
    if (!running_as_root())
        GTEST_SKIP() << "only root can give the area file to the host's user";
    for (const HardLinks links : {HardLinks::Made, HardLinks::Missing}) {
        SCOPED_TRACE(links == HardLinks::Made ? "with hard links" : "without hard links");
        expect_access_as_it_is_now(links);
    }
}

// A work file another user put there is never made the area file.
TEST(Undo, WorkFileOfAnotherUserIsRefused) {
    if (!running_as_root())
        GTEST_SKIP() << "only root can give the work file to another user";
    const TestHost host(message_areas, host_names);
    const fs::path work = host.path(HostFile::UndoFile);
    write_area_file(work, message_areas, {"Planted"});
    if (::chown(work.c_str(), 4244, 4244) != 0)
        std::abort();
    const std::string area_file = host.area_file_bytes();
    const std::string work_file = read_file_bytes(work);
    const ToolResult result = host.run(host.command({"undo"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, banner);
    EXPECT_EQ(result.error, "Zelmor: MESSAGES.TMP belongs to user 4244, neither you nor root, who "
                            "owns MESSAGES.RA; nothing was changed\n" +
                                not_kept_state_next_step("MESSAGES"));
    host.expect_area_file(area_file);
    EXPECT_EQ(read_file_bytes(work), work_file);
}

} // namespace
