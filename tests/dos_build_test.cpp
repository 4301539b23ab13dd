// The DOS build run in DOSBox: each table is one DOSBox session of many runs through the
// launcher. Where the DOS build must behave as the host build does, the host build is run on the
// same files and words and the bytes are compared, DOS's CR LF line ends aside; where DOS says
// it otherwise (its error words, its paths), the row says what it expects. No run may change an
// area file or leave a file behind.
#include "rules/name_order.h"
#include "tests/support/area_fixture.h"
#include "tests/support/dos_runner.h"
#include "tests/support/run_tool.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_texts.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <iomanip>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// What RA holds for a run.
enum class RaSetting {
    SystemFolder,
    // The system folder with a backslash after it.
    TrailingBackslash,
    // SYS, inside the working folder.
    Relative,
    MissingFolder,
    Unset,
    Empty,
};

// What a run must give: the host build's bytes for the same words (with CR LF for its line
// feeds), or the row's own.
struct Expected {
    int status = 0;
    std::string output;
    std::string error;
};

struct DosRow {
    std::string description;
    std::vector<std::string> words;
    // The command tail exactly, where the words alone cannot say it (tabs, quotes inside a word).
    std::optional<std::string> tail;
    RaSetting ra = RaSetting::SystemFolder;
    // Makes the files of the run; `system` is the folder RA names.
    std::function<void(const fs::path& system)> prepare;
    // Makes files in the working folder, for the DOS run and again for the host build's.
    std::function<void(const fs::path& work)> prepare_work;
    // Makes, in a folder of its own, the system folder as the run must leave it; nothing where
    // the run must leave it as it was.
    std::function<void(const fs::path& system)> system_after;
    // Nothing: as the host build does. "{system}" stands for the system folder's DOS path.
    std::optional<Expected> expected;
    // More of the run's environment, such as the fault injector's ZELMOR_FAULT.
    std::vector<std::string> environment;
};

// The folders of one row, on the host and as DOS sees them.
struct RowFolders {
    fs::path work;
    fs::path system;
    std::string dos_work;
    std::string dos_system;
};

constexpr char work_drive = 'W';
constexpr char system_drive = 'R';
// The status a run ended by the fault injector gives.
constexpr int ended_by_injector = 99;
} // namespace

static std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

static void write_areas(const fs::path& system, const AreaKind& kind,
                        const std::vector<std::string>& names) {
    write_area_file(system / std::string(kind.area_file_name), kind, names);
}

static std::function<void(const fs::path&)> areas_of(const AreaKind& kind,
                                                     std::vector<std::string> names) {
    return [&kind, names](const fs::path& system) { write_areas(system, kind, names); };
}

static std::vector<std::string> ra_environment(const DosRow& row, const RowFolders& folders) {
    switch (row.ra) {
    case RaSetting::SystemFolder:
        return {"RA=" + folders.dos_system};
    case RaSetting::TrailingBackslash:
        return {"RA=" + folders.dos_system + "\\"};
    case RaSetting::Relative:
        return {"RA=SYS"};
    case RaSetting::MissingFolder:
        return {"RA=" + folders.dos_system + "\\NOTHERE"};
    case RaSetting::Unset:
        return {"OTHER=1"};
    case RaSetting::Empty:
        return {"RA="};
    }
    return {};
}

// The host build's run of the same words on the same folders.
static ToolResult host_run(const DosRow& row, const RowFolders& folders) {
    ToolRun run = {.words = row.words, .working_directory = folders.work};
    if (row.ra == RaSetting::SystemFolder || row.ra == RaSetting::TrailingBackslash)
        run.system_directory = folders.system;
    if (row.ra == RaSetting::Relative)
        run.raw_system_directory = "SYS";
    if (row.ra == RaSetting::MissingFolder)
        run.system_directory = folders.system / "NOTHERE";
    if (row.ra == RaSetting::Empty)
        run.raw_system_directory = "";
    return run_tool(run);
}

static std::string file_bytes_in(const fs::path& folder) {
    std::string all;
    for (const std::string& name : names_in(folder))
        all += name + ":" +
               (fs::is_regular_file(folder / name) ? read_file_bytes(folder / name) : "") + "\n";
    return all;
}

// Each row's folders, its files made; and the job that runs it.
static RowFolders make_folders(const DosRow& row, std::size_t index, const fs::path& work_root,
                               const fs::path& system_root) {
    const std::string name = "J" + std::to_string(100 + index);
    RowFolders folders = {work_root / name, system_root / name,
                          std::string(1, work_drive) + ":\\" + name,
                          std::string(1, system_drive) + ":\\" + name};
    fs::create_directories(folders.work / "SYS");
    fs::create_directories(folders.system);
    if (row.prepare)
        row.prepare(row.ra == RaSetting::Relative ? folders.work / "SYS" : folders.system);
    if (row.prepare_work)
        row.prepare_work(folders.work);
    return folders;
}

static DosJob job_of(const DosRow& row, const RowFolders& folders) {
    DosJob job = {.folder = folders.dos_work,
                  .tail = row.tail.value_or(dos_command_tail(row.words)),
                  .environment = ra_environment(row, folders)};
    job.environment.insert(job.environment.end(), row.environment.begin(), row.environment.end());
    return job;
}

// Every file a row's run could have touched, names and bytes.
static std::string row_files(const RowFolders& folders) {
    return file_bytes_in(folders.system) + file_bytes_in(folders.work / "SYS");
}

static Expected expectation(const DosRow& row, const RowFolders& folders) {
    if (!row.expected.has_value()) {
        const ToolResult host = host_run(row, folders);
        // The host build names the working folder by its path on the host, DOS by its drive.
        const std::string error =
            replaced(host.error, folders.work.string() + "/", folders.dos_work + "\\");
        return {host.status, with_crlf(host.output), with_crlf(error)};
    }
    Expected expected = *row.expected;
    expected.error = replaced(expected.error, "{system}", folders.dos_system);
    expected.error = replaced(expected.error, "{work}", folders.dos_work);
    return expected;
}

static std::string difference(const std::string& dos, const std::string& host);

// Runs the rows in one DOSBox session and checks each against its expectation.
static void run_rows(const std::vector<DosRow>& rows,
                     ExtendedMemory extended_memory = ExtendedMemory::Offered) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    const TemporaryDirectory work_root;
    const TemporaryDirectory system_root;
    std::vector<RowFolders> folders;
    std::vector<DosJob> jobs;
    std::vector<std::string> before;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        folders.push_back(make_folders(rows[index], index, work_root.path, system_root.path));
        jobs.push_back(job_of(rows[index], folders.back()));
        before.push_back(row_files(folders.back()));
    }
    const DosSession session =
        run_dos_session({{work_drive, work_root.path}, {system_drive, system_root.path}}, jobs,
                        std::nullopt, extended_memory);
    ASSERT_EQ(session.problem, "");
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const DosResult& result = session.results[index];
        SCOPED_TRACE(rows[index].description + " " + described(rows[index].words));
        EXPECT_EQ(result.problem, "");
        // The area files are as they were, or as the row says.
        if (rows[index].system_after) {
            const TemporaryDirectory after;
            rows[index].system_after(after.path);
            const std::string files = file_bytes_in(folders[index].system);
            EXPECT_TRUE(files == file_bytes_in(after.path))
                << difference(files, file_bytes_in(after.path));
        } else {
            const std::string files = row_files(folders[index]);
            EXPECT_TRUE(files == before[index]) << difference(files, before[index]);
        }
        // The working folder holds what the host build leaves there on the same words (a
        // listing file and nothing else), or nothing where the row says what it expects.
        const std::string dos_work_files = file_bytes_in(folders[index].work);
        for (const std::string& name : names_in(folders[index].work)) {
            if (name != "SYS")
                fs::remove(folders[index].work / name);
        }
        if (rows[index].prepare_work && !rows[index].expected.has_value())
            rows[index].prepare_work(folders[index].work);
        const Expected expected = expectation(rows[index], folders[index]);
        EXPECT_EQ(dos_work_files, file_bytes_in(folders[index].work));
        EXPECT_EQ(result.status, expected.status);
        EXPECT_EQ(result.output, expected.output);
        EXPECT_EQ(result.error, expected.error);
    }
}

static const std::string dos_banner = with_crlf(banner);
// The tool's memory refusal, after the banner, status 1.
static const Expected memory_refusal = {
    .status = 1,
    .output = dos_banner,
    .error = "Zelmor: not enough memory; nothing was changed\r\nZelmor: free some memory, for "
             "example by ending other programs, and run the command again\r\n"};

// A name whose length byte claims more than the record holds, so that the listing shows the
// record up to its end, host bytes and all.
static std::function<void(const fs::path&)> overlong_name(const AreaKind& kind) {
    return [&kind](const fs::path& system) {
        const std::string bytes =
            make_area_record(kind, "Before", HostBytes::Patterned, 1) +
            make_area_record_with_length(kind, "Claims 255", 255, HostBytes::Patterned, 2) +
            make_area_record(kind, "After", HostBytes::Patterned, 3);
        write_file_bytes(system / std::string(kind.area_file_name), bytes);
    };
}

// Names as long as the kind's record holds, every fifth with line feeds that each take a byte
// more in the listing, every seventh area empty: 1,200 of them make some 260 KiB of the longest
// lines a record gives, so that a piece of lines is sent with as little room left as it takes.
static std::vector<std::string> longest_names(const AreaKind& kind) {
    const std::size_t room = kind.record_size - name_offset;
    std::vector<std::string> names;
    for (std::size_t number = 1; number <= 1200; ++number) {
        std::string name;
        while (name.size() < room)
            name += "Area " + std::to_string(number) + (number % 5 == 0 ? "\n" : " ");
        name.resize(number % 7 == 0 ? 0 : room);
        names.push_back(name);
    }
    return names;
}

// The listing rows of one kind.
static std::vector<DosRow> listing_rows(const AreaKind& kind) {
    const std::vector<std::string> names = {"Zeta Net",      "", "announcements",
                                            "C Programming", "", "Pascal"};
    const std::vector<std::string> words = {std::string(kind.command_word), "areas", "-"};
    const auto row = [&](std::string description, std::function<void(const fs::path&)> prepare,
                         RaSetting ra = RaSetting::SystemFolder) {
        return DosRow{.description = std::move(description),
                      .words = words,
                      .ra = ra,
                      .prepare = std::move(prepare)};
    };
    return {
        row("a small file", areas_of(kind, names)),
        {.description = "words in capitals",
         .words = {std::string(kind.command_name), "AREAS", "-"},
         .prepare = areas_of(kind, names)},
        row("an empty file", areas_of(kind, {})),
        row("only empty areas", areas_of(kind, {"", "", ""})),
        row("a line feed in a name", areas_of(kind, {"one\ntwo", "three"})),
        row("a length byte past the record", overlong_name(kind)),
        // 3,000 areas cross many of the pieces of nearly 64 KiB the file is read in.
        row("many pieces", areas_of(kind, numbered_names(3000))),
        row("the longest names", areas_of(kind, longest_names(kind))),
        row("RA with a backslash at its end", areas_of(kind, names), RaSetting::TrailingBackslash),
        row("RA relative to the working folder", areas_of(kind, names), RaSetting::Relative),
    };
}

TEST(DosBuild, ListsAreasAsTheHostBuildDoes) {
    std::vector<DosRow> rows;
    for (const AreaKind* kind : area_kinds()) {
        const std::vector<DosRow> kind_rows = listing_rows(*kind);
        rows.insert(rows.end(), kind_rows.begin(), kind_rows.end());
    }
    run_rows(rows);
}

TEST(DosBuild, WordsReachTheProgramAsTyped) {
    const auto messages = areas_of(message_areas, {"General", "", "Local Sales"});
    run_rows({
        {.description = "no words: the banner and the usage", .words = {}},
        {.description = "a quoted word with a blank", .words = {"a b", "areas", "-"}},
        {.description = "an empty quoted word", .words = {"", "areas", "-"}},
        {.description = "two blanks inside quotes",
         .words = {"messages", "areas", "-", "x  y"},
         .prepare = messages},
        {.description = "words split by tabs",
         .words = {"messages", "areas", "-"},
         .tail = "\tmessages\tareas\t-\t",
         .prepare = messages},
        {.description = "quotes inside a word",
         .words = {"messages", "areas", "-"},
         .tail = " mess\"ages\" areas -",
         .prepare = messages},
        {.description = "three words in one pair of quotes",
         .words = {"messages areas -"},
         .tail = " \"messages areas -\""},
        {.description = "a quote left open", .words = {"a b"}, .tail = " \"a b"},
    });
}

TEST(DosBuild, RefusesWithNothingChanged) {
    const auto messages = areas_of(message_areas, {"General", "", "Local Sales"});
    const std::vector<std::string> words = {"messages", "areas", "-"};
    const auto refusal = [](const std::string& error) {
        return Expected{.status = 1, .output = "", .error = dos_banner + error};
    };
    run_rows({
        {.description = "RA unset", .words = words, .ra = RaSetting::Unset, .prepare = messages},
        {.description = "RA empty", .words = words, .ra = RaSetting::Empty, .prepare = messages},
        {.description = "area file missing",
         .words = words,
         .prepare = areas_of(file_areas, {"Files only"}),
         .expected = refusal("Error opening MESSAGES.RA: File not found\r\n"
                             "Zelmor: the path tried was {system}\\MESSAGES.RA\r\n"
                             "Zelmor: there is no MESSAGES.RA in {system}, the folder RA names; "
                             "set RA to the host's system folder, the one that holds "
                             "MESSAGES.RA\r\n")},
        {.description = "RA names a missing folder",
         .words = {"files", "areas", "-"},
         .ra = RaSetting::MissingFolder,
         .expected = refusal("Error opening FILES.RA: Path not found\r\n"
                             "Zelmor: the path tried was {system}\\NOTHERE\\FILES.RA\r\n"
                             "Zelmor: RA names {system}\\NOTHERE, which does not exist\r\n"
                             "Zelmor: set RA to the host's system folder, the one that holds "
                             "FILES.RA\r\n")},
    });
}

// What DOS (DOSBox's) answers to each call of the platform layer, as DOSCHECK.EXE prints it:
// the error codes come back as values, a name that exists stops create-new (80) and a rename
// onto it (5), and far memory and XMS carry the bytes there and back.
static const std::string layer_answers = "constructed: 1\r\n"
                                         "zero data set: 0\r\n"
                                         "64-bit quotient: 1000000000\r\n"
                                         "64-bit remainder: 7\r\n"
                                         "signed quotient is negative: 1\r\n"
                                         "stack in the segment's top 8 KiB: 1\r\n"
                                         "RA: 0\r\n"
                                         "RA is: R:\\SYS\r\n"
                                         "RA in 4 bytes: 2\r\n"
                                         "MISSING: 1\r\n"
                                         "program: 0\r\n"
                                         "program is: Y:\\DOSCHECK.EXE\r\n"
                                         "words: 1\r\n"
                                         "create new: 0\r\n"
                                         "write: 0\r\n"
                                         "written: 10\r\n"
                                         "commit: 0\r\n"
                                         "close: 0\r\n"
                                         "create new over it: 80\r\n"
                                         "close a closed handle: 6\r\n"
                                         "open: 0\r\n"
                                         "size: 0\r\n"
                                         "size is: 10\r\n"
                                         "seek: 0\r\n"
                                         "position: 7\r\n"
                                         "read: 0\r\n"
                                         "got: 3\r\n"
                                         "bytes: DOS\r\n"
                                         "read at the end: 0\r\n"
                                         "got at the end: 0\r\n"
                                         "write to a file open for reading: 5\r\n"
                                         "close: 0\r\n"
                                         "attributes: 0\r\n"
                                         "attributes are: 32\r\n"
                                         "folder attributes: 0\r\n"
                                         "folder bit: 16\r\n"
                                         "rename: 0\r\n"
                                         "create new at the old name: 0\r\n"
                                         "close: 0\r\n"
                                         "rename onto an existing name: 5\r\n"
                                         "delete: 0\r\n"
                                         "delete again: 2\r\n"
                                         "open a missing file: 2\r\n"
                                         "open in a missing folder: 3\r\n"
                                         "delete the other: 0\r\n"
                                         "allocate 64 KiB: 0\r\n"
                                         "window end: 0123456789ABCDEF\r\n"
                                         "first byte: 90\r\n"
                                         "allocate 1 MiB: 8\r\n"
                                         "largest is more than 256 KiB: 1\r\n"
                                         "free: 0\r\n"
                                         "xms: 1\r\n"
                                         "xms version: 768\r\n"
                                         "xms free: 0\r\n"
                                         "xms largest is more than 1 MiB: 1\r\n"
                                         "xms allocate: 0\r\n"
                                         "xms move in: 0\r\n"
                                         "xms move out: 0\r\n"
                                         "xms bytes: extended memory, there and back\r\n"
                                         "xms release: 0\r\n"
                                         "standard output is the screen: 0\r\n"
                                         "create: 0\r\n"
                                         "a file on W: is the screen: 0\r\n"
                                         "close: 0\r\n"
                                         "delete: 0\r\n"
                                         "CON is the screen: 1\r\n"
                                         "close: 0\r\n"
                                         "NUL is the screen: 0\r\n"
                                         "close: 0\r\n";

TEST(DosBuild, PlatformLayerGivesDosAnswersAsValues) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << reason.value();
    const TemporaryDirectory folder;
    fs::create_directory(folder.path / "SYS");
    const DosJob check = {.program = dos_layer_check,
                          .folder = "W:\\",
                          .tail = " W:\\SYS",
                          .environment = {"RA=R:\\SYS"}};
    const DosSession session = run_dos_session(
        {{work_drive, folder.path}, {system_drive, folder.path}},
        {check, check, {.program = dos_layer_check, .folder = "W:\\", .tail = " W:\\SYS window"}});
    ASSERT_EQ(session.problem, "");
    // The second run finds the memory the first left, its zero data set.
    for (std::size_t run = 0; run < 2; ++run) {
        EXPECT_EQ(session.results[run].status, 0);
        EXPECT_EQ(session.results[run].output, layer_answers);
        EXPECT_EQ(session.results[run].error, "");
    }
    EXPECT_EQ(names_in(folder.path / "SYS"), std::vector<std::string>{});
    // The segment of the block DOS gave differs from one DOS to another; the offset does not.
    const DosResult& crossing = session.results[2];
    EXPECT_EQ(crossing.status, 1);
    EXPECT_EQ(crossing.output, "");
    EXPECT_TRUE(crossing.error.starts_with("Zelmor: internal error: an access of 32 bytes at "))
        << crossing.error;
    EXPECT_TRUE(crossing.error.ends_with(":FFF0 passes the end of its segment\r\n"))
        << crossing.error;
}

// A run that never ends must not hold the tests up: DOSBox is killed at the time limit, and the
// session says so, with the runs that finished before it read back all the same.
TEST(DosBuild, HungSessionIsKilledAtItsTimeLimit) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << reason.value();
    // Ten seconds leave the run before the hung one time to end on a loaded machine.
    const TemporaryDirectory folder;
    const DosSession session = run_dos_session(
        {{work_drive, folder.path}},
        {{.tail = ""}, {.program = dos_layer_check, .tail = " W:\\ HANG"}, {.tail = ""}}, 10);
    EXPECT_TRUE(session.problem.starts_with("DOSBox did not end within 10")) << session.problem;
    EXPECT_LT(session.seconds, 40);
    EXPECT_EQ(session.results[0].status, 0);
    EXPECT_EQ(session.results[0].output, dos_banner + with_crlf("\n" + usage));
    EXPECT_EQ(session.results[1].status, -1);
    EXPECT_EQ(session.results[2].problem, "the run has no status");
}

// What goes wrong below the program is told as such, not taken for a status of the tool: a
// program DOS cannot start, and a job the launcher cannot run, which stops the session there.
TEST(DosBuild, RunnerTellsWhatDosCouldNotRun) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << reason.value();
    const TemporaryDirectory folder;
    const DosSession session = run_dos_session(
        {{work_drive, folder.path}},
        {{.program = "Y:\\NOTHERE.EXE"}, {.tail = std::string(127, 'x')}, {.tail = ""}});
    EXPECT_EQ(session.problem, "the launcher stopped: a command tail is longer than 126 bytes");
    EXPECT_EQ(session.results[0].status, -1);
    EXPECT_EQ(session.results[0].problem, "DOS could not start the program: error 2");
    EXPECT_EQ(session.results[2].problem, "the run has no status");
}

// The front end's answers to words of every kind, the host build's bytes: the usage, the help,
// the version, and each refusal of the words, on standard output or standard error as the host
// build puts it, with its status; none of them touches a file.
TEST(DosBuild, FrontEndAnswersAsTheHostBuildDoes) {
    const auto messages = areas_of(message_areas, {"General", "", "Local Sales"});
    const std::vector<std::vector<std::string>> word_lists = {
        {"--help"},
        {"/?"},
        {"-H"},
        {"--version"},
        {"--help", "messages"},
        {"-n"},
        {"-n", "--help"},
        {"--DRY-RUN", "--version"},
        {"bogus", "areas"},
        {"-x"},
        {"--verbose", "sort"},
        {"messages"},
        {"Messages", "bogus"},
        {"messages", "-n"},
        {"files", "/q"},
        {"messages", "sort"},
        {"messages", "sort", "1"},
        {"messages", "SORT", "All", "extra"},
        {"messages", "sort", "1", "2", "3", "4"},
        {"messages", "move", "1", "2"},
        {"messages", "move", "all"},
        {"messages", "sort", "x", "5"},
        {"messages", "sort", "1", "-q"},
        {"messages", "sort", "1", "--dry-run"},
        {"messages", "sort", "0", "5"},
        {"messages", "sort", "5", "5"},
        {"messages", "sort", "5", "3"},
        {"messages", "sort", "65536", "3"},
        {"messages", "sort", "1", "- 1"},
        {"messages", "move", "1", "2", "0"},
        {"messages", "move", "3", "4", "3"},
        {"messages", "move", "4", "3", "9"},
        {"messages", "undo", "11"},
        {"messages", "undo", "0"},
        {"files", "undo", "x"},
        {"messages", "undo", "1", "2"},
        {"messages", "undo", "-n"},
        {"messages", "check", "extra"},
        {"files", "history", "-v"},
        {"messages", "areas", "-", "extra"},
        {"messages", "areas", "x"},
        {"messages", "areas", "1", "2", "3", "4"},
        {"messages", "areas", "-1", "3"},
        {"messages", "AREAS", "ALL"},
        {"messages", "areas", "all", "extra"},
        {"-N", "messages", "areas", "-"},
        {"--dry-run", "messages"},
        {"messages", "sort", "+5", " 9x"},
        {"messages", "sort", "65535", "2"},
        {"messages", "sort", "-0", "3"},
        {"messages", "move", "1", "1", "-0"},
        {"files", "undo", "+11"},
        {"files", "undo", " -1"},
        {"messages", "sort", "1", "99999999999"},
        {"messages", "move", "3", "3", "3"},
        {"messages", "sort", "1", "5", "1"},
        {"-n", "messages", "sort", "2", "2"},
        {"bo\x1b[31mgus", "areas"},
        {"messages", "sort", "1", "\x7f\xc3\x28"},
    };
    std::vector<DosRow> rows;
    for (const std::vector<std::string>& words : word_lists)
        rows.push_back({.description = "the front end", .words = words, .prepare = messages});
    run_rows(rows);
}

// AREAS with no "-" writes MAREAS.RA (FAREAS.RA) in the current folder, the same bytes as the
// host build's, and replaces an earlier one; its range is checked only after the listing; a
// preview lists nothing and says where the listing would have gone; a size SORT and MOVE would
// refuse is warned of after the listing.
TEST(DosBuild, WritesTheListingFileAsTheHostBuildDoes) {
    const std::vector<std::string> names = {"Zeta Net", "", "announcements", "one\ntwo"};
    const auto earlier_listing = [](const fs::path& work) {
        write_file_bytes(work / "MAREAS.RA", "1 An earlier listing, longer than the new one\r\n"
                                             "2 and of two lines\r\n");
    };
    const auto cut_short = [](const fs::path& system) {
        write_file_bytes(system / "MESSAGES.RA",
                         make_area_record(message_areas, "Whole", HostBytes::Patterned, 1) +
                             "ten bytes!");
    };
    std::vector<DosRow> rows;
    for (const AreaKind* kind : area_kinds()) {
        const std::string word(kind->command_word);
        rows.push_back({.description = "a small file",
                        .words = {word, "areas"},
                        .prepare = areas_of(*kind, names)});
        rows.push_back({.description = "many pieces",
                        .words = {word, "AREAS"},
                        .prepare = areas_of(*kind, numbered_names(3000))});
        rows.push_back({.description = "the longest names",
                        .words = {word, "areas"},
                        .prepare = areas_of(*kind, longest_names(*kind))});
        rows.push_back({.description = "a range the listing does not use",
                        .words = {word, "areas", "2", "7"},
                        .prepare = areas_of(*kind, names)});
        rows.push_back({.description = "a range refused after the listing",
                        .words = {word, "areas", "7", "2"},
                        .prepare = areas_of(*kind, names)});
        rows.push_back({.description = "a preview on standard output",
                        .words = {"-n", word, "areas", "-"},
                        .prepare = areas_of(*kind, names)});
    }
    rows.push_back({.description = "an earlier listing replaced",
                    .words = {"messages", "areas"},
                    .prepare = areas_of(message_areas, names),
                    .prepare_work = earlier_listing});
    rows.push_back({.description = "a record cut short, on standard output",
                    .words = {"messages", "areas", "-"},
                    .prepare = cut_short});
    rows.push_back({.description = "a record cut short, to the listing file",
                    .words = {"messages", "areas"},
                    .prepare = cut_short});
    rows.push_back(
        {.description = "a preview of the listing file",
         .words = {"--dry-run", "files", "areas"},
         .prepare = areas_of(file_areas, names),
         .expected = Expected{.status = 0,
                              .output = dos_banner,
                              .error = "Zelmor: would write the listing to {work}\\FAREAS.RA; "
                                       "this was a preview: nothing was changed\r\n"}});
    run_rows(rows);
}

// A run stopped in its commit leaves the new area file under MESSAGES.ZNW (FILES.ZNW): whole
// where the area file's name is already free, which the next run puts in place before its
// command; possibly partial where the area file still stands, which the next run removes. A
// preview settles nothing and says so.
TEST(DosBuild, SettlesWhatAStoppedCommitLeft) {
    const std::vector<std::string> old_names = {"Old one", "Old two"};
    const std::vector<std::string> new_names = {"General", "", "Local Sales"};
    const auto new_file_alone = [&](const fs::path& system) {
        write_area_file(system / "MESSAGES.ZNW", message_areas, new_names);
        write_area_file(system / "MESSAGES.TMP", message_areas, old_names);
    };
    const auto put_in_place = [&](const fs::path& system) {
        write_area_file(system / "MESSAGES.RA", message_areas, new_names);
        write_area_file(system / "MESSAGES.TMP", message_areas, old_names);
    };
    const auto partial_beside = [&](const fs::path& system) {
        write_area_file(system / "FILES.RA", file_areas, old_names);
        write_file_bytes(system / "FILES.ZNW", "a partial new file");
    };
    const auto old_kept = [&](const fs::path& system) {
        write_area_file(system / "FILES.RA", file_areas, old_names);
    };
    const std::string new_listing = "1 General\r\n3 Local Sales\r\n";
    const std::string old_listing = "1 Old one\r\n2 Old two\r\n";
    run_rows({
        {.description = "the new file put in place",
         .words = {"messages", "areas", "-"},
         .prepare = new_file_alone,
         .system_after = put_in_place,
         .expected =
             Expected{.status = 0,
                      .output = new_listing,
                      .error = dos_banner + "Zelmor: MESSAGES.ZNW held the new content of a run "
                                            "stopped in its commit; it is now MESSAGES.RA\r\n"}},
        {.description = "a partial new file removed",
         .words = {"files", "areas", "-"},
         .prepare = partial_beside,
         .system_after = old_kept,
         .expected = Expected{.status = 0, .output = old_listing, .error = dos_banner}},
        {.description = "a preview settles nothing",
         .words = {"-n", "messages", "areas", "-"},
         .prepare = new_file_alone,
         .expected =
             Expected{.status = 1,
                      .output = "",
                      .error = dos_banner +
                               "Zelmor: MESSAGES.ZNW holds the new content of a run stopped in its "
                               "commit; this was a preview, so it was not put in place as "
                               "MESSAGES.RA\r\nError opening MESSAGES.RA: File not found\r\n"
                               "Zelmor: the path tried was {system}\\MESSAGES.RA\r\n"
                               "Zelmor: there is no MESSAGES.RA in {system}, the folder RA "
                               "names; set RA to the host's system folder, the one that holds "
                               "MESSAGES.RA\r\n"}},
    });
}

// The fault injector stops a listing at every one of its file calls, failing the call or ending
// the program there: the earlier listing stays whole or the new one stands, or, between the
// removal of the earlier one and the rename, the new one is whole under its private name; and
// the next run writes the new listing and leaves nothing else. A second session makes the next
// runs, so that the first one's folders are seen as it left them.
TEST(DosBuild, EveryFaultOfAListingLeavesTheOldOrTheNewListing) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    constexpr std::size_t most_calls = 40;
    const std::string earlier = "1 An earlier listing\r\n";
    const TemporaryDirectory work_root;
    const TemporaryDirectory system_root;
    write_areas(system_root.path, message_areas, {"General", "", "Local Sales", "one\ntwo"});
    std::vector<DosJob> faulted;
    std::vector<DosJob> next;
    for (std::size_t point = 0; point <= 2 * most_calls; ++point) {
        const std::string folder = "J" + std::to_string(100 + point);
        fs::create_directories(work_root.path / folder);
        write_file_bytes(work_root.path / folder / "MAREAS.RA", earlier);
        // Point 0 is the run with no fault; then each call failed, then each call the end.
        const std::string fault = point == 0            ? std::string("0")
                                  : point <= most_calls ? std::to_string(point)
                                                        : std::to_string(point - most_calls) + "E";
        DosJob job = {.folder = "W:\\" + folder,
                      .tail = " messages areas",
                      .environment = {"RA=R:\\", "ZELMOR_FAULT=" + fault}};
        faulted.push_back(job);
        job.environment = {"RA=R:\\"};
        next.push_back(job);
    }
    const std::vector<DosDrive> drives = {{work_drive, work_root.path},
                                          {system_drive, system_root.path}};
    const DosSession first = run_dos_session(drives, faulted);
    ASSERT_EQ(first.problem, "");
    ASSERT_EQ(first.results[0].status, 0);
    const std::string listing = read_file_bytes(work_root.path / "J100" / "MAREAS.RA");
    ASSERT_NE(listing, earlier);
    int ended = 0;
    for (std::size_t point = 1; point <= 2 * most_calls; ++point) {
        SCOPED_TRACE("point " + std::to_string(point));
        const fs::path folder = work_root.path / ("J" + std::to_string(100 + point));
        const std::vector<std::string> names = names_in(folder);
        const bool settled = names == std::vector<std::string>{"MAREAS.RA"};
        const bool stopped_in_commit =
            (names == std::vector<std::string>{"MAREAS.RA", "MAREAS.ZNW"}) ||
            (names == std::vector<std::string>{"MAREAS.ZNW"} &&
             read_file_bytes(folder / "MAREAS.ZNW") == listing);
        EXPECT_TRUE(settled || stopped_in_commit) << names.size() << described(names);
        if (fs::exists(folder / "MAREAS.RA")) {
            const std::string bytes = read_file_bytes(folder / "MAREAS.RA");
            EXPECT_TRUE(bytes == earlier || bytes == listing) << bytes;
        }
        ended += first.results[point].status == ended_by_injector ? 1 : 0;
    }
    // Every call up to the last one was a point, and the points past it were clean runs.
    EXPECT_GT(ended, 8);
    EXPECT_EQ(first.results[most_calls].status, 0);
    EXPECT_EQ(first.results[2 * most_calls].status, 0);
    const DosSession second = run_dos_session(drives, next);
    ASSERT_EQ(second.problem, "");
    for (std::size_t point = 0; point <= 2 * most_calls; ++point) {
        SCOPED_TRACE("the run after point " + std::to_string(point));
        const fs::path folder = work_root.path / ("J" + std::to_string(100 + point));
        EXPECT_EQ(second.results[point].status, 0);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"MAREAS.RA"});
        EXPECT_EQ(read_file_bytes(folder / "MAREAS.RA"), listing);
    }
}

namespace {
// Commands run one after another on the same files, by the host build in one folder and by the
// DOS build in a copy of it.
enum class Outcome { AsTheHostLeavesIt, Unchanged };

struct ChangeRow {
    std::string description;
    std::vector<std::vector<std::string>> runs;
    std::function<void(const fs::path& system)> prepare;
    // Rows of refusals only: the files must also be as prepare wrote them, byte for byte.
    Outcome outcome = Outcome::AsTheHostLeavesIt;
};
} // namespace

// The history's index as both builds can agree on it: each line's size and command. The other
// numbers identify a state the way each system can (DOS keeps no serial number of a file, and
// the DOS build sums the state's bytes instead), and the times are each run's own.
static std::string index_lines(const std::string& index) {
    std::string agreed;
    std::size_t start = 0;
    for (std::size_t end = index.find('\n'); end != std::string::npos;
         start = end + 1, end = index.find('\n', start)) {
        std::vector<std::string> fields;
        std::size_t field = start;
        for (int count = 0; count < 5; ++count) {
            const std::size_t blank = index.find(' ', field);
            if (blank == std::string::npos || blank > end)
                break;
            fields.push_back(index.substr(field, blank - field));
            field = blank + 1;
        }
        agreed += (fields.size() == 5 ? fields[1] : std::string("?")) + " " +
                  index.substr(field, end - field) + "\n";
    }
    return agreed;
}

// The area file and the kept states, bytes and all, and the lines of the history's index.
static std::string area_and_states_in(const fs::path& folder) {
    std::string all;
    for (const std::string& name : names_in(folder)) {
        if (fs::is_directory(folder / name)) {
            all += name + ": a folder\n";
            continue;
        }
        const std::string bytes = read_file_bytes(folder / name);
        const bool is_index = name.size() > 4 && name.substr(name.size() - 4) == ".HIS";
        all += name + ":" + (is_index ? index_lines(bytes) : bytes) + "\n";
    }
    return all;
}

// Where two folders' files part, told in a few lines: the files of 65,534 areas are too large
// for a diff.
static std::string difference(const std::string& dos, const std::string& host) {
    std::size_t at = 0;
    while (at < dos.size() && at < host.size() && dos[at] == host[at])
        ++at;
    const std::size_t from = at < 200 ? 0 : at - 200;
    return "the DOS build's files (" + std::to_string(dos.size()) + " bytes) part from the host " +
           "build's (" + std::to_string(host.size()) + ") at byte " + std::to_string(at) +
           "\nDOS:  " + testing::PrintToString(dos.substr(from, 300)) +
           "\nhost: " + testing::PrintToString(host.substr(from, 300));
}

// HISTORY's times are when each build's run put a state aside, so they are compared apart.
static const std::regex shown_time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

static std::string without_times(std::string text) {
    return std::regex_replace(text, shown_time, "YYYY-MM-DD hh:mm:ss");
}

// The shown times as seconds of their own calendar: DOSBox's clock is the machine's local time,
// which the host build shows too.
static std::vector<long long> times_in(const std::string& text) {
    std::vector<long long> times;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), shown_time);
         match != std::sregex_iterator(); ++match) {
        std::tm parts{};
        std::istringstream(match->str()) >> std::get_time(&parts, "%Y-%m-%d %H:%M:%S");
        times.push_back(static_cast<long long>(timegm(&parts)));
    }
    return times;
}

// Each time DOS shows is within a few minutes of the host build's for the same state: the
// runs of a row are all made within them.
static void expect_close_times(const std::string& dos, const std::string& host) {
    const std::vector<long long> dos_times = times_in(dos);
    const std::vector<long long> host_times = times_in(host);
    ASSERT_EQ(dos_times.size(), host_times.size());
    for (std::size_t index = 0; index < dos_times.size(); ++index)
        EXPECT_LE(std::llabs(dos_times[index] - host_times[index]), 300) << dos;
}

// Every run of every row in one DOSBox session, each compared with the host build's run of the
// same words: status, standard output (CR LF aside), standard error, and after the row's last
// run the area file and every kept state.
static void compare_changes(const std::vector<ChangeRow>& rows,
                            ExtendedMemory extended_memory = ExtendedMemory::Offered) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    const TemporaryDirectory work_root;
    const TemporaryDirectory dos_root;
    const TemporaryDirectory host_root;
    std::vector<DosJob> jobs;
    std::vector<ToolResult> host_results;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const std::string name = "J" + std::to_string(100 + index);
        for (const fs::path& root : {work_root.path, dos_root.path, host_root.path})
            fs::create_directories(root / name);
        rows[index].prepare(dos_root.path / name);
        rows[index].prepare(host_root.path / name);
        for (const std::vector<std::string>& words : rows[index].runs) {
            host_results.push_back(run_tool({.words = words,
                                             .system_directory = host_root.path / name,
                                             .working_directory = work_root.path / name}));
            jobs.push_back({.folder = "W:\\" + name,
                            .tail = dos_command_tail(words),
                            .environment = {"RA=R:\\" + name}});
        }
    }
    const DosSession session =
        run_dos_session({{work_drive, work_root.path}, {system_drive, dos_root.path}}, jobs,
                        std::nullopt, extended_memory);
    ASSERT_EQ(session.problem, "");
    std::size_t job = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(rows[index].description);
        for (const std::vector<std::string>& words : rows[index].runs) {
            SCOPED_TRACE(described(words));
            const DosResult& result = session.results[job];
            const ToolResult& host = host_results[job++];
            EXPECT_EQ(result.problem, "");
            EXPECT_EQ(result.status, host.status);
            EXPECT_EQ(without_times(result.output), without_times(with_crlf(host.output)));
            expect_close_times(result.output, host.output);
            EXPECT_EQ(result.error, with_crlf(host.error));
        }
        const std::string name = "J" + std::to_string(100 + index);
        const std::string dos_files = area_and_states_in(dos_root.path / name);
        EXPECT_TRUE(dos_files == area_and_states_in(host_root.path / name))
            << difference(dos_files, area_and_states_in(host_root.path / name));
        if (rows[index].outcome == Outcome::Unchanged) {
            const TemporaryDirectory untouched;
            rows[index].prepare(untouched.path);
            EXPECT_TRUE(dos_files == area_and_states_in(untouched.path))
                << difference(dos_files, area_and_states_in(untouched.path));
        }
        EXPECT_TRUE(names_in(work_root.path / name).empty());
    }
}

// Names that sort apart only by case, by blanks against underscores, by a prefix longer than
// eight letters, or not at all (repeats keep their order), with empty areas between them.
static std::vector<std::string> unsorted_names() {
    return {"Zeta Net",
            "alpha",
            "Beta",
            "",
            "gamma_net",
            "alpha",
            "Delta",
            "",
            "beta",
            "gamma net",
            "Alpha longer name",
            "alpha long",
            "Alpha longer",
            "ALPHA",
            "",
            "zz",
            "a"};
}

static std::function<void(const fs::path&)> sample_of(const AreaKind& kind) {
    return [&kind](const fs::path& system) { write_areas(system, kind, unsorted_names()); };
}

// SORT and MOVE of small files, of every kind of range and block.
static std::vector<ChangeRow> small_change_rows() {
    const auto messages = sample_of(message_areas);
    const auto files = sample_of(file_areas);
    return {
        {"SORT ALL", {{"messages", "sort", "all"}}, messages},
        {"SORT ALL of file areas", {{"files", "sort", "all"}}, files},
        {"a range", {{"messages", "sort", "3", "12"}}, messages},
        {"a range to the last area", {{"files", "sort", "5", "-1"}}, files},
        {"previews",
         {{"-n", "messages", "sort", "all"}, {"-n", "messages", "move", "1", "3", "9"}},
         messages},
        {"in order already",
         {{"messages", "sort", "all"}, {"-n", "messages", "sort", "2", "4"}},
         areas_of(message_areas, {"a", "b", "c", ""})},
        {"MOVE towards the start", {{"messages", "move", "10", "12", "2"}}, messages},
        {"MOVE towards the end", {{"files", "move", "1", "4", "9"}}, files},
        {"MOVE past the end", {{"messages", "move", "2", "5", "20"}}, messages},
        // More overwritten areas than the summary names: the rest are counted.
        {"MOVE over more named areas than the summary names",
         {{"messages", "move", "1", "8", "9"}, {"-n", "files", "move", "1", "9", "8"}},
         [](const fs::path& system) {
             write_areas(system, message_areas, unsorted_names());
             write_areas(system, file_areas, unsorted_names());
         }},
        {"MOVE onto its own records",
         {{"messages", "move", "4", "4", "8"}},
         areas_of(message_areas, {"a", "b", "c", "", "d", "e", "f", ""})},
        {"an upper area past the last",
         {{"messages", "sort", "2", "30"}, {"files", "move", "3", "40", "1"}},
         [](const fs::path& system) {
             write_areas(system, message_areas, unsorted_names());
             write_areas(system, file_areas, unsorted_names());
         }},
        // Past the last of 17 areas: a lower two past it, one past it (an empty range), an upper
        // one past it, and a block that would end past the last area number.
        {"ranges and blocks past the last area",
         {{"messages", "sort", "19", "-1"},
          {"files", "sort", "20", "-1"},
          {"messages", "sort", "18", "-1"},
          {"files", "sort", "18", "-1"},
          {"messages", "sort", "3", "18"},
          {"files", "sort", "2", "18"},
          {"-n", "messages", "move", "1", "2", "65534"},
          {"files", "move", "3", "5", "65533"},
          {"messages", "move", "18", "-1", "2"},
          {"-n", "files", "move", "19", "-1", "1"}},
         [](const fs::path& system) {
             write_areas(system, message_areas, unsorted_names());
             write_areas(system, file_areas, unsorted_names());
         },
         Outcome::Unchanged},
        {"a control character",
         {{"messages", "sort", "all"}},
         areas_of(message_areas, {"b", "a\tb", "c"})},
        // What stands at the work file's name and is no kept state: SORT and MOVE will not put
        // the old content over it.
        {"a work file cut short",
         {{"messages", "sort", "all"}, {"-n", "messages", "move", "1", "2", "5"}},
         [](const fs::path& system) {
             write_areas(system, message_areas, unsorted_names());
             write_file_bytes(system / "MESSAGES.TMP", make_area_file(message_areas, {"a"}) + "x");
         },
         Outcome::Unchanged},
        {"a work file of too many areas",
         {{"files", "move", "1", "2", "5"}},
         [](const fs::path& system) {
             write_areas(system, file_areas, unsorted_names());
             write_file_bytes(system / "FILES.TMP", std::string((most_areas + 1) * 168, 'x'));
         },
         Outcome::Unchanged},
        // Eleven changes: the kept states move up each time and the oldest falls off.
        {"the kept states",
         {{"messages", "sort", "all"},
          {"messages", "move", "1", "2", "30"},
          {"messages", "sort", "all"},
          {"messages", "move", "3", "4", "1"},
          {"messages", "sort", "1", "-1"},
          {"messages", "move", "5", "5", "40"},
          {"messages", "sort", "all"},
          {"messages", "move", "1", "1", "45"},
          {"messages", "sort", "all"},
          {"messages", "move", "2", "2", "50"},
          {"messages", "sort", "all"}},
         messages},
    };
}

// Files of several pieces, and in conventional memory of several segments' windows, changed
// so that their states share one size and DOS's date: only the sums of their bytes that the
// index's lines name tell HISTORY which command put each aside. A sum taken wrongly across a
// piece or a window loses the line of its state.
static std::vector<ChangeRow> window_change_rows() {
    std::vector<ChangeRow> rows;
    for (const auto& [kind, count] : {std::pair{&message_areas, 600}, {&file_areas, 500}}) {
        const std::string word = kind == &message_areas ? "messages" : "files";
        const std::string last = std::to_string(count);
        std::vector<std::string> names;
        for (int number = count; number > 0; --number)
            names.push_back(number % 7 == 3 ? "" : "Area " + std::to_string(number));
        rows.push_back({word + ": states told apart by their sums",
                        {{word, "sort", "all"},
                         {word, "move", "1", "1", last},
                         {word, "sort", "all"},
                         {word, "history"},
                         {word, "undo", "2"},
                         {word, "history"}},
                        areas_of(*kind, names)});
    }
    return rows;
}

static std::vector<ChangeRow> with_window_rows(std::vector<ChangeRow> rows) {
    for (ChangeRow& row : window_change_rows())
        rows.push_back(std::move(row));
    return rows;
}

// SORT and MOVE give the host build's area file, kept states, words and summaries, with the old
// records in extended memory where an XMS driver gives it, and in conventional memory without
// one.
TEST(DosBuild, SortsAndMovesAsTheHostBuildDoes) {
    compare_changes(with_window_rows(small_change_rows()));
}

TEST(DosBuild, SortsAndMovesWithoutXmsAsTheHostBuildDoes) {
    compare_changes(with_window_rows(small_change_rows()), ExtendedMemory::Absent);
}

// As many areas as a file holds at most, most names in groups that share their first eight
// letters and many their first sixteen (so that the sort must tell them apart by later bytes),
// told apart by case, blanks against underscores and numbers in a scrambled order, with
// repeated names and empty areas between.
static std::vector<std::string> many_names(std::size_t count) {
    static const char* const groups[] = {
        "Fidonet Echo ", "FIDONET_ECHO ", "fidonet echo ", "Local Area ", "z", "Fidonet Echoes "};
    std::vector<std::string> names;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t scrambled = index * 7919 % 65521;
        if (index % 97 == 5)
            names.push_back("");
        else if (index % 1001 == 3)
            names.push_back("Same Name");
        else
            names.push_back(groups[scrambled % 6] + std::to_string(scrambled / 6));
    }
    return names;
}

static std::function<void(const fs::path&)> many_of(const AreaKind& kind, std::size_t count) {
    return [&kind, count](const fs::path& system) { write_areas(system, kind, many_names(count)); };
}

// Without XMS the records lie in conventional memory, and a run holds only its own part's 64 KiB
// of it (each part is moved down to the PSP's segment before it runs): under the launcher these
// sizes are past what a run could take while it kept the parts below its own (1,725 and 1,863
// message areas, 2,242 and 2,481 file areas were the most), and below what one takes now (see
// largest_without_xms below).
TEST(DosBuild, SortsAndMovesWithoutXmsFilesAsLargeAsConventionalMemoryHolds) {
    compare_changes(
        {{"messages: SORT ALL", {{"messages", "sort", "all"}}, many_of(message_areas, 1800)},
         {"messages: MOVE", {{"messages", "move", "1", "2", "9"}}, many_of(message_areas, 2000)},
         {"files: SORT ALL", {{"files", "sort", "all"}}, many_of(file_areas, 2350)},
         {"files: MOVE", {{"files", "move", "1", "2", "9"}}, many_of(file_areas, 2650)}},
        ExtendedMemory::Absent);
}

// The largest files SORT and MOVE take without XMS under the launcher (one area more is refused
// for memory): the change keeps its line in the history's index, which is read and made in the
// memory the change took for its pieces; the same command again (a SORT that changes nothing
// names the command its undo takes back, from the index) and HISTORY tell it as the host
// build's do.
struct LargestWithoutXms {
    const AreaKind* kind;
    std::vector<std::string> change;
    std::size_t count;
};

static const std::vector<LargestWithoutXms> largest_without_xms = {
    {&message_areas, {"messages", "sort", "all"}, 1916},
    {&message_areas, {"messages", "move", "1", "2", "9"}, 2155},
    {&file_areas, {"files", "sort", "all"}, 2461},
    {&file_areas, {"files", "move", "1", "2", "9"}, 2869},
};

TEST(DosBuild, KeepsTheIndexLineOfTheLargestChangesWithoutXms) {
    std::vector<ChangeRow> rows;
    for (const LargestWithoutXms& largest : largest_without_xms) {
        const std::vector<std::string> history = {largest.change[0], "history"};
        rows.push_back({described(largest.change),
                        {largest.change, largest.change, history},
                        many_of(*largest.kind, largest.count)});
    }
    compare_changes(rows, ExtendedMemory::Absent);
}

// One area more than the largest each takes is refused for memory, the files as they were: the
// sizes above are the largest.
TEST(DosBuild, RefusesOneAreaMoreThanTheLargestWithoutXms) {
    const Expected& refusal = memory_refusal;
    std::vector<DosRow> rows;
    for (const LargestWithoutXms& largest : largest_without_xms)
        rows.push_back({.description = "one area more than the largest",
                        .words = largest.change,
                        .prepare = many_of(*largest.kind, largest.count + 1),
                        .expected = refusal});
    run_rows(rows, ExtendedMemory::Absent);
}

// The commands on files of 65,534 areas of either kind; every record lies in extended memory
// and the sort's keys take runs that are merged.
static std::vector<ChangeRow> largest_change_rows(const AreaKind& kind) {
    const std::string word = &kind == &message_areas ? "messages" : "files";
    const auto largest = many_of(kind, most_areas);
    return {
        {word + ": SORT ALL", {{word, "sort", "all"}}, largest},
        {word + ": a range", {{word, "sort", "100", "60000"}}, largest},
        {word + ": MOVE", {{word, "move", "1", "30000", "30001"}}, largest},
    };
}

TEST(DosBuild, SortsAndMovesTheLargestFilesAsTheHostBuildDoes) {
    std::vector<ChangeRow> rows = largest_change_rows(message_areas);
    for (ChangeRow& row : largest_change_rows(file_areas))
        rows.push_back(std::move(row));
    compare_changes(rows);
}

// Names that agree past the 24 bytes a sort key holds of them, some past 48, told apart by
// case, blanks against underscores and numbers in a scrambled order, with long names repeated:
// enough of them for three runs of keys, so that a run tells them apart by the bytes after its
// keys and the merge of runs by their whole names.
static std::vector<std::string> names_alike_past_the_keys(std::size_t count) {
    static const char* const groups[] = {"International Echo Mail Area ",
                                         "INTERNATIONAL_ECHO_MAIL_AREA ",
                                         "International Echo Mail Area For Regional Traffic ",
                                         "international echo mail area for regional traffic_"};
    std::vector<std::string> names;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t scrambled = index * 7919 % 65521;
        if (index % 499 == 7)
            names.push_back("International Echo Mail Area For Regional Traffic Only");
        else
            names.push_back(groups[scrambled % 4] + std::to_string(scrambled / 4));
    }
    return names;
}

TEST(DosBuild, SortsNamesAlikePastTheirKeysAsTheHostBuildDoes) {
    std::vector<ChangeRow> rows;
    for (const AreaKind* kind : {&message_areas, &file_areas}) {
        const std::string word = kind == &message_areas ? "messages" : "files";
        const auto alike = [kind](const fs::path& system) {
            write_areas(system, *kind, names_alike_past_the_keys(6000));
        };
        rows.push_back({word + ": SORT ALL", {{word, "sort", "all"}}, alike});
        rows.push_back({word + ": a range across runs", {{word, "sort", "2000", "5100"}}, alike});
    }
    compare_changes(rows);
}

// UNDO, UNDO n and HISTORY give the host build's area file, kept states, index lines, words and
// summaries: a change taken back and redone, older states put back, previews, the refusals of
// a state that is not there or not whole, and the listing of the states after each.
TEST(DosBuild, UndoesAndListsTheHistoryAsTheHostBuildDoes) {
    const auto messages = sample_of(message_areas);
    const auto files = sample_of(file_areas);
    const auto cut_short = [](const fs::path& system) {
        write_areas(system, message_areas, unsorted_names());
        write_area_file(system / "MESSAGES.TMP", message_areas, {"a", "b"});
        write_file_bytes(system / "MESSAGES.T02", "a partial state");
    };
    const auto same_state = [](const fs::path& system) {
        write_areas(system, file_areas, {"x", "", "y"});
        write_area_file(system / "FILES.TMP", file_areas, {"x", "", "y"});
    };
    compare_changes({
        {"UNDO after SORT", {{"messages", "sort", "all"}, {"messages", "undo"}}, messages},
        {"UNDO after MOVE, the file going back to its size",
         {{"files", "move", "1", "4", "20"}, {"files", "undo"}, {"files", "history"}},
         files},
        {"UNDO twice redoes",
         {{"messages", "sort", "3", "12"},
          {"messages", "undo"},
          {"messages", "undo"},
          {"messages", "history"}},
         messages},
        {"UNDO n",
         {{"messages", "sort", "all"},
          {"messages", "move", "1", "2", "30"},
          {"messages", "sort", "all"},
          {"messages", "move", "3", "4", "1"},
          {"messages", "history"},
          {"messages", "undo", "3"},
          {"messages", "history"},
          {"messages", "undo", "2"},
          {"messages", "undo", "1"},
          {"messages", "history"},
          {"messages", "sort", "all"},
          {"messages", "sort", "all"}},
         messages},
        {"previews",
         {{"files", "sort", "all"},
          {"files", "move", "2", "3", "18"},
          {"-n", "files", "undo"},
          {"--dry-run", "files", "undo", "2"},
          {"files", "history"}},
         files},
        {"no state kept",
         {{"messages", "undo"}, {"messages", "undo", "4"}, {"messages", "history"}},
         messages,
         Outcome::Unchanged},
        {"no state of that number",
         {{"messages", "sort", "all"}, {"messages", "undo", "2"}, {"messages", "undo", "10"}},
         messages},
        {"numbers that are no state's",
         {{"messages", "undo", "11"}, {"messages", "undo", "0"}},
         messages,
         Outcome::Unchanged},
        {"a state cut short",
         {{"messages", "undo", "2"}, {"-n", "messages", "undo", "2"}, {"messages", "history"}},
         cut_short,
         Outcome::Unchanged},
        {"a state like the area file", {{"files", "undo"}, {"files", "history"}}, same_state},
        // The chain moves up only to its first gap, so state 3 stays where it is.
        {"UNDO n beyond a gap in the chain",
         {{"messages", "undo", "3"}, {"messages", "history"}, {"messages", "undo", "3"}},
         [](const fs::path& system) {
             write_areas(system, message_areas, unsorted_names());
             write_area_file(system / "MESSAGES.TMP", message_areas, {"a", "b"});
             write_area_file(system / "MESSAGES.T03", message_areas, {"c", "", "d"});
         }},
        {"a folder at a state's name",
         {{"messages", "undo", "2"}, {"messages", "history"}},
         [](const fs::path& system) {
             write_areas(system, message_areas, unsorted_names());
             write_area_file(system / "MESSAGES.TMP", message_areas, {"a", "b"});
             fs::create_directory(system / "MESSAGES.T02");
         },
         Outcome::Unchanged},
    });
}

// Names of `count` areas, every seventh empty, numbered from `first` on.
static std::vector<std::string> many_names(std::size_t count, std::size_t first) {
    std::vector<std::string> names;
    for (std::size_t index = 0; index < count; ++index)
        names.push_back(index % 7 == 3 ? std::string() : "Area " + std::to_string(first + index));
    return names;
}

// Files of 65,534 areas, the most there are numbers for, are put back and listed in pieces: a
// state of fewer areas put back, the exchange after it, and HISTORY reading every state.
TEST(DosBuild, UndoesTheLargestFilesAsTheHostBuildDoes) {
    const auto messages = [](const fs::path& system) {
        write_areas(system, message_areas, many_names(most_areas, 1));
        write_area_file(system / "MESSAGES.TMP", message_areas, many_names(most_areas, 7));
        write_area_file(system / "MESSAGES.T02", message_areas, many_names(40000, 3));
    };
    const auto files = [](const fs::path& system) {
        write_areas(system, file_areas, many_names(100, 1));
        write_area_file(system / "FILES.TMP", file_areas, many_names(most_areas, 2));
    };
    compare_changes({
        {"message areas",
         {{"messages", "undo", "2"}, {"messages", "history"}, {"messages", "undo"}},
         messages},
        {"file areas", {{"files", "undo"}, {"files", "history"}}, files},
    });
}

namespace {
// A system folder's files before a faulted change, and the change's new content.
struct FaultedChange {
    std::string old_content;
    std::string new_content;
    std::vector<std::string> earlier_states;
    // UNDO's state put back, which stays a state until the area file holds it.
    std::string put_back;
    // The oldest of ten states, which keeps its name until the new content stands.
    std::string oldest = {};
};

// A faulted run: its command tail and the states its folder starts with (the area file is the
// same in every folder).
struct FaultedRun {
    std::string tail;
    std::function<void(const fs::path& folder)> states;
    std::vector<std::string> earlier_states;
    std::string put_back;
    std::string oldest = {};
    // The names of the area file, a count of calls past the most a run makes, whether the
    // session has XMS, and for a long run which calls are faulted: every `every`-th and each of
    // the last `dense_end` before most_calls, where the commit's calls lie.
    std::vector<std::string> names = unsorted_names();
    std::size_t most_calls = 150;
    ExtendedMemory extended_memory = ExtendedMemory::Offered;
    std::size_t every = 1;
    std::size_t dense_end = 0;
    // Where given, the states a finished run leaves, newest first: the run after the faulted one
    // must leave the folder exactly as the run did not happen or as it finished, each state
    // once and none lost.
    std::vector<std::string> finished_states = {};
};
} // namespace

static void write_state_folder(const fs::path& folder, const std::string& area_file,
                               const std::vector<std::string>& states);
static std::string files_but_the_index(const fs::path& folder);

static void prepare_faulted_folder(const fs::path& folder, const FaultedRun& run) {
    fs::create_directories(folder);
    write_areas(folder, message_areas, run.names);
    run.states(folder);
}

// Kept states of whole records, as SORT and MOVE take them.
static const std::string state_one = make_area_file(message_areas, {"state one"});
static const std::string state_two = make_area_file(message_areas, {"state two", ""});

static void change_states(const fs::path& folder) {
    write_file_bytes(folder / "MESSAGES.TMP", state_one);
    write_file_bytes(folder / "MESSAGES.T02", state_two);
}

static const std::vector<std::string> change_state_bytes = {state_one, state_two};

static std::string state_file(std::size_t number) {
    return number == 1 ? "MESSAGES.TMP"
                       : (number < 10 ? "MESSAGES.T0" : "MESSAGES.T") + std::to_string(number);
}

// All ten kept states, each of its own size, so that the oldest falls off the next change.
static std::vector<std::string> ten_states() {
    std::vector<std::string> states;
    for (std::size_t number = 1; number <= 10; ++number)
        states.push_back(make_area_file(
            message_areas, std::vector<std::string>(number, "state " + std::to_string(number))));
    return states;
}

static void ten_change_states(const fs::path& folder) {
    const std::vector<std::string> states = ten_states();
    for (std::size_t number = 1; number <= states.size(); ++number)
        write_file_bytes(folder / state_file(number), states[number - 1]);
}

// The nine that every change keeps, whether it is made or not.
static std::vector<std::string> nine_kept_states() {
    std::vector<std::string> states = ten_states();
    states.pop_back();
    return states;
}

// States UNDO can put back.
static const std::string first_state = make_area_file(message_areas, {"One", "", "Two"});
static const std::string second_state =
    make_area_file(message_areas, {"Three", "Four", "", "", "Five"});

static void area_states(const fs::path& folder) {
    write_file_bytes(folder / "MESSAGES.TMP", first_state);
    write_file_bytes(folder / "MESSAGES.T02", second_state);
}

// After a run faulted anywhere: the area file old or new, or the new one whole under
// MESSAGES.ZNW with the area file's name free, or a MESSAGES.ZNW beside the old area file that
// the next run removes; every earlier state kept under a state's name, the old content too
// once the area file's name no longer holds it; nothing else.
static void expect_old_or_new(const fs::path& folder, const FaultedChange& change) {
    std::vector<std::string> states;
    for (const std::string& name : names_in(folder)) {
        const std::string bytes = read_file_bytes(folder / name);
        if (name == "MESSAGES.RA")
            EXPECT_TRUE(bytes == change.old_content || bytes == change.new_content) << name;
        else if (name == "MESSAGES.ZNW")
            EXPECT_TRUE(fs::exists(folder / "MESSAGES.RA") || bytes == change.new_content);
        else if (name == "MESSAGES.TMP" || (name.rfind("MESSAGES.T", 0) == 0 && name.size() == 12))
            states.push_back(bytes);
        // The old content once the area file's name has left it, until it becomes state 1.
        else if (name == "MESSAGES.ZOL" && bytes == change.old_content)
            states.push_back(bytes);
        // The state UNDO n puts back, set aside under the name that carries its number until
        // the change is made or not.
        else if (name.rfind("MESSAGES.U0", 0) == 0 && name.size() == 12 &&
                 (change.put_back.empty() || bytes == change.put_back))
            states.push_back(bytes);
        else if (name == "MESSAGES.HIS")
            EXPECT_TRUE(bytes.empty() || bytes.back() == '\n') << "a partial index";
        // The index's new text under its private name, which the next change writes anew.
        else if (name != "MESSAGES.ZHI")
            ADD_FAILURE() << "a file left: " << name;
    }
    const auto kept = [&](const std::string& bytes) {
        return std::find(states.begin(), states.end(), bytes) != states.end();
    };
    for (const std::string& state : change.earlier_states)
        EXPECT_TRUE(kept(state)) << state;
    if (!fs::exists(folder / "MESSAGES.RA") ||
        read_file_bytes(folder / "MESSAGES.RA") == change.new_content) {
        EXPECT_TRUE(kept(change.old_content));
    }
    if (!change.put_back.empty() && fs::exists(folder / "MESSAGES.RA") &&
        read_file_bytes(folder / "MESSAGES.RA") != change.put_back) {
        EXPECT_TRUE(kept(change.put_back)) << "the state put back is lost";
    }
    const bool made = fs::exists(folder / "MESSAGES.RA") &&
                      read_file_bytes(folder / "MESSAGES.RA") == change.new_content;
    if (!change.oldest.empty() && !made) {
        EXPECT_EQ(read_file_bytes(folder / "MESSAGES.T10"), change.oldest)
            << "the oldest state is lost though the change was not made";
    }
}

// The change's run failed at each of its DOS calls, and ended there, each in a system folder of
// its own in one session; then a second session's run of AREAS, which settles what a stopped
// commit left, must find the area file old or new and every earlier state kept.
static std::vector<std::size_t> faulted_calls(const FaultedRun& run) {
    std::vector<std::size_t> calls;
    for (std::size_t call = 1; call <= run.most_calls; ++call) {
        if (call % run.every == 0 || call + run.dense_end > run.most_calls)
            calls.push_back(call);
    }
    return calls;
}

// The states UNDO `number` leaves of ten_states(), `replaced` the content it replaced.
static std::vector<std::string> states_after_undo(std::size_t number, const std::string& replaced) {
    std::vector<std::string> states = ten_states();
    states.erase(states.begin() + static_cast<std::ptrdiff_t>(number - 1));
    states.insert(states.begin(), replaced);
    return states;
}

// Each file of the folder but the index, by name, told as the content it holds: the old or the
// new area file, or a state of ten_states(), so that a state moved wrong reads as such.
static std::string contents_told(const fs::path& folder, const FaultedChange& change) {
    const std::vector<std::string> states = ten_states();
    std::string told;
    for (const std::string& name : names_in(folder)) {
        if (name == "MESSAGES.HIS" || name == "MESSAGES.ZHI")
            continue;
        const std::string bytes = read_file_bytes(folder / name);
        const auto state = std::find(states.begin(), states.end(), bytes);
        told += name + "=" +
                (bytes == change.old_content   ? std::string("old")
                 : bytes == change.new_content ? std::string("new")
                 : state != states.end() ? "state " + std::to_string(state - states.begin() + 1)
                                         : std::to_string(bytes.size()) + " other bytes") +
                " ";
    }
    return told;
}

static void expect_not_made_or_finished(const fs::path& folder, const FaultedRun& run,
                                        const FaultedChange& change) {
    const TemporaryDirectory expected;
    if (read_file_bytes(folder / "MESSAGES.RA") == change.new_content)
        write_state_folder(expected.path, change.new_content, run.finished_states);
    else
        prepare_faulted_folder(expected.path, run);
    EXPECT_EQ(contents_told(folder, change), contents_told(expected.path, change));
}

static void fault_every_call(const FaultedRun& run) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    std::vector<std::string> faults = {"0"};
    for (const char* way : {"", "E"}) {
        for (const std::size_t call : faulted_calls(run))
            faults.push_back(std::to_string(call) + way);
    }
    const TemporaryDirectory work_root;
    const TemporaryDirectory system_root;
    std::vector<DosJob> faulted;
    std::vector<DosJob> next;
    for (std::size_t point = 0; point < faults.size(); ++point) {
        const std::string folder = "J" + std::to_string(100 + point);
        fs::create_directories(work_root.path / folder);
        prepare_faulted_folder(system_root.path / folder, run);
        DosJob job = {.folder = "W:\\" + folder,
                      .tail = run.tail,
                      .environment = {"RA=R:\\" + folder, "ZELMOR_FAULT=" + faults[point]}};
        faulted.push_back(job);
        job.tail = " messages areas -";
        job.environment = {"RA=R:\\" + folder};
        next.push_back(job);
    }
    const std::vector<DosDrive> drives = {{work_drive, work_root.path},
                                          {system_drive, system_root.path}};
    const DosSession first = run_dos_session(drives, faulted, std::nullopt, run.extended_memory);
    ASSERT_EQ(first.problem, "");
    ASSERT_EQ(first.results[0].status, 0) << first.results[0].error;
    const TemporaryDirectory before;
    prepare_faulted_folder(before.path, run);
    const FaultedChange change = {read_file_bytes(before.path / "MESSAGES.RA"),
                                  read_file_bytes(system_root.path / "J100" / "MESSAGES.RA"),
                                  run.earlier_states, run.put_back, run.oldest};
    ASSERT_NE(change.old_content, change.new_content);
    int ended = 0;
    for (std::size_t point = 1; point < faults.size(); ++point) {
        SCOPED_TRACE("fault " + faults[point]);
        expect_old_or_new(system_root.path / ("J" + std::to_string(100 + point)), change);
        ended += first.results[point].status == ended_by_injector ? 1 : 0;
    }
    // Every call up to the last one was a point, and the points past it were clean runs.
    EXPECT_GT(ended, 15);
    EXPECT_EQ(first.results[faults.size() / 2].status, 0);
    EXPECT_EQ(first.results[faults.size() - 1].status, 0);
    const DosSession second = run_dos_session(drives, next, std::nullopt, run.extended_memory);
    ASSERT_EQ(second.problem, "");
    for (std::size_t point = 0; point < faults.size(); ++point) {
        SCOPED_TRACE("the run after fault " + faults[point]);
        const fs::path folder = system_root.path / ("J" + std::to_string(100 + point));
        EXPECT_EQ(second.results[point].status, 0);
        EXPECT_FALSE(fs::exists(folder / "MESSAGES.ZNW"));
        EXPECT_TRUE(fs::exists(folder / "MESSAGES.RA"));
        expect_old_or_new(folder, change);
        if (!run.finished_states.empty())
            expect_not_made_or_finished(folder, run, change);
    }
}

TEST(DosBuild, EveryFaultOfASortLeavesTheOldOrTheNewAreaFile) {
    fault_every_call({" messages sort all", change_states, change_state_bytes, ""});
}

TEST(DosBuild, EveryFaultOfAMoveLeavesTheOldOrTheNewAreaFile) {
    fault_every_call({" messages move 2 5 20", change_states, change_state_bytes, ""});
}

// Without XMS, the old records in conventional memory.
TEST(DosBuild, EveryFaultOfASortWithoutXmsLeavesTheOldOrTheNewAreaFile) {
    fault_every_call({.tail = " messages sort all",
                      .states = change_states,
                      .earlier_states = change_state_bytes,
                      .put_back = "",
                      .extended_memory = ExtendedMemory::Absent});
}

TEST(DosBuild, EveryFaultOfAMoveWithoutXmsLeavesTheOldOrTheNewAreaFile) {
    fault_every_call({.tail = " messages move 2 5 20",
                      .states = change_states,
                      .earlier_states = change_state_bytes,
                      .put_back = "",
                      .extended_memory = ExtendedMemory::Absent});
}

// A file large enough that a sort of it takes runs merged in extended memory (4,000 areas; a
// run is 3,640 keys), read in many pieces: every 10th call faulted, and each of the last 80,
// which hold the last pieces written, the commit and the summary.
TEST(DosBuild, EveryFaultOfALargeSortLeavesTheOldOrTheNewAreaFile) {
    fault_every_call({.tail = " messages sort all",
                      .states = change_states,
                      .earlier_states = change_state_bytes,
                      .put_back = "",
                      .names = many_names(4000),
                      .most_calls = 140,
                      .every = 10,
                      .dense_end = 80});
}

TEST(DosBuild, EveryFaultOfALargeMoveLeavesTheOldOrTheNewAreaFile) {
    fault_every_call({.tail = " messages move 1 3000 3001",
                      .states = change_states,
                      .earlier_states = change_state_bytes,
                      .put_back = "",
                      .names = many_names(4000),
                      .most_calls = 150,
                      .every = 10,
                      .dense_end = 80});
}

// A Ctrl-C at any call of a SORT (int 23h raised there as DOS raises it, by the fault
// injector's nC) ends the run through its own end: before the commit's renames, with the
// failure status and the area file and its states as they were; once they have begun, it is
// held until the commit is done, and the run then ends with the success status, its folder
// finished, as it does for a Ctrl-C after the commit. No Ctrl-C leaves a commit halfway for
// the next run to settle, and none gives the failure status once the change stands.
TEST(DosBuild, ACtrlCEndsASortBeforeItsCommitOrOnceItIsDone) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    const FaultedRun run = {" messages sort all", change_states, change_state_bytes, ""};
    std::vector<std::string> faults = {"0"};
    for (const std::size_t call : faulted_calls(run))
        faults.push_back(std::to_string(call) + "C");
    const TemporaryDirectory work_root;
    const TemporaryDirectory system_root;
    std::vector<DosJob> jobs;
    for (std::size_t point = 0; point < faults.size(); ++point) {
        const std::string folder = "J" + std::to_string(100 + point);
        fs::create_directories(work_root.path / folder);
        prepare_faulted_folder(system_root.path / folder, run);
        jobs.push_back({.folder = "W:\\" + folder,
                        .tail = run.tail,
                        .environment = {"RA=R:\\" + folder, "ZELMOR_FAULT=" + faults[point]}});
    }
    const DosSession session =
        run_dos_session({{work_drive, work_root.path}, {system_drive, system_root.path}}, jobs);
    ASSERT_EQ(session.problem, "");
    ASSERT_EQ(session.results[0].status, 0) << session.results[0].error;
    const TemporaryDirectory before;
    prepare_faulted_folder(before.path, run);
    const std::string old_content = read_file_bytes(before.path / "MESSAGES.RA");
    const fs::path clean = system_root.path / "J100";
    int stopped = 0;
    int held = 0;
    for (std::size_t point = 1; point < faults.size(); ++point) {
        SCOPED_TRACE("fault " + faults[point]);
        const fs::path folder = system_root.path / ("J" + std::to_string(100 + point));
        const DosResult& result = session.results[point];
        EXPECT_FALSE(fs::exists(folder / "MESSAGES.ZOL"));
        if (result.status == 1) {
            ++stopped;
            EXPECT_TRUE(read_file_bytes(folder / "MESSAGES.RA") == old_content) << result.error;
            EXPECT_TRUE(read_file_bytes(folder / "MESSAGES.TMP") == state_one);
            EXPECT_TRUE(read_file_bytes(folder / "MESSAGES.T02") == state_two);
            EXPECT_FALSE(fs::exists(folder / "MESSAGES.T03"));
            continue;
        }
        ASSERT_EQ(result.status, 0) << result.error;
        EXPECT_FALSE(fs::exists(folder / "MESSAGES.ZNW"));
        for (const char* name : {"MESSAGES.RA", "MESSAGES.TMP", "MESSAGES.T02", "MESSAGES.T03"})
            EXPECT_TRUE(read_file_bytes(folder / name) == read_file_bytes(clean / name)) << name;
        // A run that finished its commit under a held Ctrl-C ends before its summary.
        held += result.error.find("to take it back") == std::string::npos ? 1 : 0;
    }
    EXPECT_GT(stopped, 15);
    EXPECT_GT(held, 0);
    EXPECT_EQ(session.results[faults.size() - 1].status, 0);
}

// A run ended by a Ctrl-C, by an Abort at a critical error that DOS lets the run turn into a
// Fail (its failure reported, status 1), or by one it does not (DOS ends the run; status 99 from
// the injector) hands its XMS block back: five runs of each on a file of 65,534 areas would
// hold more extended memory than the session has (15,616 KiB each of 63 MiB) if they kept it,
// and the SORT after each five must still take the file through XMS.
TEST(DosBuild, ACtrlCOrAnAbortHandsTheExtendedMemoryBack) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    const TemporaryDirectory work_root;
    const TemporaryDirectory system_root;
    const TemporaryDirectory host_root;
    for (const fs::path& root : {system_root.path, host_root.path})
        write_areas(root, message_areas, many_names(most_areas));
    const std::vector<std::string> ways = {"C", "A", "N"};
    std::vector<DosJob> jobs;
    for (const std::string& way : ways) {
        for (int round = 0; round < 5; ++round)
            jobs.push_back({.folder = "W:\\",
                            .tail = " messages sort all",
                            .environment = {"RA=R:\\", "ZELMOR_FAULT=30" + way}});
        jobs.push_back(
            {.folder = "W:\\", .tail = " messages sort all", .environment = {"RA=R:\\"}});
    }
    const DosSession session =
        run_dos_session({{work_drive, work_root.path}, {system_drive, system_root.path}}, jobs);
    ASSERT_EQ(session.problem, "");
    const std::map<std::string, int> status_of_way = {{"C", 1}, {"A", 1}, {"N", ended_by_injector}};
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        const std::string& way = ways[job / 6];
        SCOPED_TRACE("run " + std::to_string(job) + ", " + way);
        const DosResult& result = session.results[job];
        if (job % 6 == 5) {
            EXPECT_EQ(result.status, 0) << result.error;
            continue;
        }
        EXPECT_EQ(result.status, status_of_way.at(way)) << result.error;
        if (way == "A") {
            EXPECT_NE(result.error.find("Failed at DOS's critical error prompt"), std::string::npos)
                << result.error;
        }
    }
    run_tool({.words = {"messages", "sort", "all"},
              .system_directory = host_root.path,
              .working_directory = work_root.path});
    EXPECT_TRUE(read_file_bytes(system_root.path / "MESSAGES.RA") ==
                read_file_bytes(host_root.path / "MESSAGES.RA"));
}

// With all ten states kept, a change that is not made keeps all ten, the oldest too; one that
// is made drops the oldest alone.
TEST(DosBuild, EveryFaultOfASortOfTenStatesKeepsThemAll) {
    fault_every_call(
        {" messages sort all", ten_change_states, nine_kept_states(), "", ten_states().back()});
}

TEST(DosBuild, EveryFaultOfAMoveOfTenStatesKeepsThemAll) {
    fault_every_call(
        {" messages move 2 5 20", ten_change_states, nine_kept_states(), "", ten_states().back()});
}

// The area file and the states, each under its name.
static void write_state_folder(const fs::path& folder, const std::string& area_file,
                               const std::vector<std::string>& states) {
    fs::create_directories(folder);
    write_file_bytes(folder / "MESSAGES.RA", area_file);
    for (std::size_t number = 1; number <= states.size(); ++number)
        write_file_bytes(folder / state_file(number), states[number - 1]);
}

static void prepare_faulted_folder(const fs::path& folder) {
    fs::create_directories(folder);
    write_areas(folder, message_areas, unsorted_names());
    ten_change_states(folder);
}

// Every file of the folder but the history's index, which each build words its own way.
static std::string files_but_the_index(const fs::path& folder) {
    std::string all;
    for (const std::string& name : names_in(folder)) {
        if (name != "MESSAGES.HIS" && name != "MESSAGES.ZHI")
            all += name + ":" + read_file_bytes(folder / name) + "\n";
    }
    return all;
}

// The files of the folder but the index, each as the name's line and its bytes.
static std::map<std::string, std::string> files_by_name(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : names_in(folder)) {
        if (name != "MESSAGES.HIS" && name != "MESSAGES.ZHI")
            files[name] = read_file_bytes(folder / name);
    }
    return files;
}

// A change made while another program added a byte to a kept state that the run only read
// (for the index): that program's byte stays in the state, which moves up as the others do.
static void expect_settled_but_a_written_state(const fs::path& folder,
                                               const FaultedChange& change) {
    const TemporaryDirectory expected;
    std::vector<std::string> states = ten_states();
    states.insert(states.begin(), change.old_content);
    states.pop_back();
    write_state_folder(expected.path, change.new_content, states);
    const auto now = files_by_name(folder);
    const auto wanted = files_by_name(expected.path);
    ASSERT_EQ(now.size(), wanted.size());
    std::size_t written = 0;
    for (const auto& [name, bytes] : wanted) {
        const auto found = now.find(name);
        ASSERT_NE(found, now.end()) << name;
        if (found->second == bytes + "!" && name != "MESSAGES.RA")
            ++written;
        else
            EXPECT_EQ(found->second, bytes) << name;
    }
    EXPECT_LE(written, 1U);
}

// The folder as a change that did not happen leaves it, every state under its own name; or as
// a finished one does, the old content state 1, every state one up and the oldest gone.
static void expect_settled(const fs::path& folder, const FaultedChange& change) {
    const TemporaryDirectory expected;
    std::vector<std::string> states = ten_states();
    const bool made = read_file_bytes(folder / "MESSAGES.RA") == change.new_content;
    if (made) {
        states.insert(states.begin(), change.old_content);
        states.pop_back();
    }
    write_state_folder(expected.path, made ? change.new_content : change.old_content, states);
    EXPECT_EQ(files_but_the_index(folder), files_but_the_index(expected.path));
}

namespace {
// A folder as a run stopped in its commit leaves it, for a settling run to meet.
struct StoppedCommit {
    std::string description;
    std::function<void(const fs::path& folder, const FaultedChange& change)> prepare;
};
} // namespace

// The run that settles a stopped commit, failed and ended at each of its DOS calls in each
// stopped folder: the folder must stay one that the next run recognises, and that run must
// leave it as `expect_settled` holds.
static void fault_every_call_of_settling(
    const std::vector<StoppedCommit>& stops, const FaultedChange& change,
    const std::function<void(const fs::path&, const FaultedChange&)>& expect_settled) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    constexpr std::size_t most_calls = 50;
    const TemporaryDirectory work_root;
    const TemporaryDirectory system_root;
    std::vector<DosJob> settling;
    std::vector<DosJob> next;
    std::vector<std::string> folders;
    for (const StoppedCommit& stop : stops) {
        for (std::size_t point = 1; point <= 2 * most_calls; ++point) {
            const std::string folder = "J" + std::to_string(100 + folders.size());
            folders.push_back(folder);
            fs::create_directories(work_root.path / folder);
            fs::create_directories(system_root.path / folder);
            stop.prepare(system_root.path / folder, change);
            const std::string fault = point <= most_calls
                                          ? std::to_string(point)
                                          : std::to_string(point - most_calls) + "E";
            DosJob job = {.folder = "W:\\" + folder,
                          .tail = " messages areas -",
                          .environment = {"RA=R:\\" + folder, "ZELMOR_FAULT=" + fault}};
            settling.push_back(job);
            job.environment = {"RA=R:\\" + folder};
            next.push_back(job);
        }
    }
    const std::vector<DosDrive> drives = {{work_drive, work_root.path},
                                          {system_drive, system_root.path}};
    const DosSession first = run_dos_session(drives, settling);
    ASSERT_EQ(first.problem, "");
    for (std::size_t index = 0; index < folders.size(); ++index) {
        SCOPED_TRACE(stops[index / (2 * most_calls)].description + ", point " +
                     std::to_string(index % (2 * most_calls) + 1));
        expect_old_or_new(system_root.path / folders[index], change);
    }
    // Every call of each settling was a point, the last points clean runs.
    for (std::size_t stop = 0; stop < stops.size(); ++stop) {
        EXPECT_EQ(first.results[stop * 2 * most_calls + most_calls - 1].status, 0);
        EXPECT_EQ(first.results[(stop + 1) * 2 * most_calls - 1].status, 0);
    }
    const DosSession second = run_dos_session(drives, next);
    ASSERT_EQ(second.problem, "");
    for (std::size_t index = 0; index < folders.size(); ++index) {
        SCOPED_TRACE(stops[index / (2 * most_calls)].description + ", the run after point " +
                     std::to_string(index % (2 * most_calls) + 1));
        EXPECT_EQ(second.results[index].status, 0);
        expect_settled(system_root.path / folders[index], change);
    }
}

// The run that settles a stopped change's commit: that run must leave the area file old with
// the ten states as they were, or new with the old content state 1 and only the oldest state
// gone.
TEST(DosBuild, EveryFaultOfASettlingLeavesAFolderTheNextRunSettles) {
    const FaultedChange change = {make_area_file(message_areas, {"Old one", "", "Old three"}),
                                  make_area_file(message_areas, {"New one", "New two"}),
                                  nine_kept_states(), "", ten_states().back()};
    const std::vector<StoppedCommit> stops = {
        {"the new file whole, the area file's name free",
         [](const fs::path& folder, const FaultedChange& made) {
             write_state_folder(folder, made.old_content, ten_states());
             fs::rename(folder / "MESSAGES.RA", folder / "MESSAGES.ZOL");
             write_file_bytes(folder / "MESSAGES.ZNW", made.new_content);
         }},
        // T10 removed, T09 become T10 and T08 T09.
        {"the kept states moved up in part",
         [](const fs::path& folder, const FaultedChange& made) {
             std::vector<std::string> states = ten_states();
             states[9] = states[8];
             states[8] = states[7];
             write_state_folder(folder, made.new_content, states);
             fs::remove(folder / state_file(8));
             write_file_bytes(folder / "MESSAGES.ZOL", made.old_content);
         }},
        {"a partial new file beside the area file",
         [](const fs::path& folder, const FaultedChange& made) {
             write_state_folder(folder, made.old_content, ten_states());
             write_file_bytes(folder / "MESSAGES.ZNW", made.new_content.substr(0, 100));
         }},
    };
    fault_every_call_of_settling(stops, change, expect_settled);
}

// The same of a stopped UNDO 3 with all ten states kept, state 3 set aside under MESSAGES.U03:
// the next run must leave the area file old with the ten states as they were, or state 3's
// content with the old content state 1, states 1 and 2 one up and every other state where it
// was.
TEST(DosBuild, EveryFaultOfASettlingOfAnUndoLeavesAFolderTheNextRunSettles) {
    const std::vector<std::string> states = ten_states();
    const std::string old_content = make_area_file(message_areas, {"Old one", "", "Old three"});
    std::vector<std::string> others = states;
    others.erase(others.begin() + 2);
    const FaultedChange change = {old_content, states[2], others, states[2], states.back()};
    // The folder as the commit leaves it once state 3 is set aside.
    const auto set_aside = [](const fs::path& folder, const std::string& area_file) {
        write_state_folder(folder, area_file, ten_states());
        fs::rename(folder / "MESSAGES.T03", folder / "MESSAGES.U03");
    };
    const std::vector<StoppedCommit> stops = {
        {"state 3 set aside, the change not made",
         [&](const fs::path& folder, const FaultedChange& made) {
             set_aside(folder, made.old_content);
             write_file_bytes(folder / "MESSAGES.ZNW", made.new_content);
         }},
        {"state 3 set aside, the new file whole, the area file's name free",
         [&](const fs::path& folder, const FaultedChange& made) {
             set_aside(folder, made.old_content);
             fs::rename(folder / "MESSAGES.RA", folder / "MESSAGES.ZOL");
             write_file_bytes(folder / "MESSAGES.ZNW", made.new_content);
         }},
        {"state 3 set aside, state 2 moved up",
         [&](const fs::path& folder, const FaultedChange& made) {
             set_aside(folder, made.new_content);
             fs::rename(folder / "MESSAGES.T02", folder / "MESSAGES.T03");
             write_file_bytes(folder / "MESSAGES.ZOL", made.old_content);
         }},
    };
    fault_every_call_of_settling(
        stops, change, [](const fs::path& folder, const FaultedChange& made) {
            const TemporaryDirectory expected;
            if (read_file_bytes(folder / "MESSAGES.RA") == made.new_content)
                write_state_folder(expected.path, made.new_content,
                                   states_after_undo(3, made.old_content));
            else
                write_state_folder(expected.path, made.old_content, ten_states());
            EXPECT_EQ(contents_told(folder, made), contents_told(expected.path, made));
        });
}

// DOS without SHARE lets another program write the area file while a run holds it open denying
// others. The injector makes such a write (a byte more) before each of a SORT's calls in turn,
// where it is an open: before the area file's first, the run reads the longer file and refuses
// it as cut short (before the work file's, it refuses that file as cut short); before the check
// ahead of the commit, the run refuses with the host build's words; either way the other
// program's write is kept and nothing else changes. At any other call nothing is written and
// the sort is made.
TEST(DosBuild, RefusesAChangeToAnAreaFileWrittenMeanwhile) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    constexpr std::size_t most_calls = 120;
    const TemporaryDirectory work_root;
    const TemporaryDirectory system_root;
    std::vector<DosJob> jobs;
    for (std::size_t point = 0; point <= most_calls; ++point) {
        const std::string folder = "J" + std::to_string(100 + point);
        fs::create_directories(work_root.path / folder);
        prepare_faulted_folder(system_root.path / folder);
        jobs.push_back(
            {.folder = "W:\\" + folder,
             .tail = " messages sort all",
             .environment = {"RA=R:\\" + folder, "ZELMOR_FAULT=" + std::to_string(point) + "W"}});
    }
    const DosSession session =
        run_dos_session({{work_drive, work_root.path}, {system_drive, system_root.path}}, jobs);
    ASSERT_EQ(session.problem, "");
    const TemporaryDirectory before;
    prepare_faulted_folder(before.path);
    const FaultedChange change = {read_file_bytes(before.path / "MESSAGES.RA"),
                                  read_file_bytes(system_root.path / "J100" / "MESSAGES.RA"),
                                  nine_kept_states(), "", ten_states().back()};
    ASSERT_NE(change.old_content, change.new_content);
    // The other program's byte lands on the file the run opened: the area file or, where the run
    // looks at what stands at the work file's name, MESSAGES.TMP.
    const auto written_folder = [&](const std::string& name) {
        const TemporaryDirectory written;
        write_state_folder(written.path, change.old_content, ten_states());
        write_file_bytes(written.path / name, read_file_bytes(written.path / name) + "!");
        return files_but_the_index(written.path);
    };
    const std::string area_file_written = written_folder("MESSAGES.RA");
    const std::string work_file_written = written_folder("MESSAGES.TMP");
    const std::string changed_refusal =
        "Zelmor: MESSAGES.RA was changed by another program while Zelmor worked on it; nothing "
        "was changed\r\nZelmor: the other program's change is kept; run the command again when "
        "the host is not writing its configuration\r\n";
    std::size_t refused_as_changed = 0;
    for (std::size_t point = 0; point <= most_calls; ++point) {
        SCOPED_TRACE("point " + std::to_string(point));
        const fs::path folder = system_root.path / ("J" + std::to_string(100 + point));
        const DosResult& result = session.results[point];
        if (result.status == 0) {
            EXPECT_EQ(read_file_bytes(folder / "MESSAGES.RA"), change.new_content);
            expect_settled_but_a_written_state(folder, change);
            continue;
        }
        EXPECT_EQ(result.status, 1) << result.error;
        const std::string now = files_but_the_index(folder);
        EXPECT_TRUE(now == area_file_written || now == work_file_written) << result.error;
        if (result.error != changed_refusal)
            continue;
        EXPECT_EQ(now, area_file_written);
        ++refused_as_changed;
        // As the host build's, the refusal comes after the new file was written.
        EXPECT_EQ(result.output, dos_banner + "Sorting areas 1 to 17\r\nReading MESSAGES.RA..."
                                              "Sorting MESSAGES.RA...Writing MESSAGES.RA...");
    }
    EXPECT_EQ(refused_as_changed, 1);
    EXPECT_EQ(session.results[most_calls].status, 0);
}

// UNDO puts back state 1 and UNDO 2 state 2: the state put back stays a state until the area
// file holds it, and every other state stays.
TEST(DosBuild, EveryFaultOfAnUndoLeavesTheOldOrTheNewAreaFile) {
    fault_every_call({" messages undo", area_states, {second_state}, ""});
}

TEST(DosBuild, EveryFaultOfAnUndoOfAnOlderStateLeavesTheOldOrTheNewAreaFile) {
    fault_every_call({" messages undo 2", area_states, {first_state}, ""});
}

// The same sweeps holding the state put back to stay a state, or set aside under its private
// name, until the area file holds it.
TEST(DosBuild, EveryFaultOfAnUndoKeepsTheStatePutBack) {
    fault_every_call({" messages undo", area_states, {second_state}, first_state});
}

TEST(DosBuild, EveryFaultOfAnUndoOfAnOlderStateKeepsTheStatePutBack) {
    fault_every_call({" messages undo 2", area_states, {first_state}, second_state});
}

// UNDO 3 with all ten states kept: state 3 leaves the chain as the area file takes its content,
// the two newer ones move up one, the content replaced becomes state 1 and the oldest stays.
// Wherever the run fails or ends, the next run leaves the folder as before it or as it finished.
static void fault_every_undo_of_ten_states(std::size_t number) {
    std::vector<std::string> others = ten_states();
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(number - 1));
    const TemporaryDirectory before;
    write_areas(before.path, message_areas, unsorted_names());
    fault_every_call({.tail = " messages undo " + std::to_string(number),
                      .states = ten_change_states,
                      .earlier_states = others,
                      .put_back = ten_states()[number - 1],
                      // The oldest keeps its name until the change is made, unless it is
                      // the one put back.
                      .oldest = number < 10 ? ten_states().back() : "",
                      .most_calls = 170,
                      .finished_states =
                          states_after_undo(number, read_file_bytes(before.path / "MESSAGES.RA"))});
}

TEST(DosBuild, EveryFaultOfAnUndoOfTenStatesKeepsEachOtherStateOnce) {
    fault_every_undo_of_ten_states(3);
}

// State 1 and the oldest, which leave the chain with no state below or above them moving.
TEST(DosBuild, EveryFaultOfAnUndoOfTheNewestOrOldestOfTenStatesKeepsEachOtherStateOnce) {
    fault_every_undo_of_ten_states(1);
    fault_every_undo_of_ten_states(10);
}

// Without an XMS driver, a file whose records, keys and marks need more memory than DOS gives is
// refused before anything is shown or written, as the host build refuses for memory.
TEST(DosBuild, RefusesAChangeTooLargeForTheMemoryDosGives) {
    const auto many = [](const fs::path& system) {
        std::vector<std::string> names;
        for (int index = 0; index < 2400; ++index)
            names.push_back("Area " + std::to_string(2400 - index));
        write_areas(system, message_areas, names);
    };
    const Expected& refusal = memory_refusal;
    run_rows(
        {
            {.description = "SORT ALL",
             .words = {"messages", "sort", "all"},
             .prepare = many,
             .expected = refusal},
            {.description = "MOVE",
             .words = {"messages", "move", "1", "2", "9"},
             .prepare = many,
             .expected = refusal},
        },
        ExtendedMemory::Absent);
}

// Without an XMS driver the largest files are refused for memory, each file as it was.
TEST(DosBuild, RefusesTheLargestFilesForMemoryWithoutXms) {
    const Expected& refusal = memory_refusal;
    std::vector<DosRow> rows;
    for (const AreaKind* kind : {&message_areas, &file_areas}) {
        for (const ChangeRow& row : largest_change_rows(*kind))
            rows.push_back({.description = row.description,
                            .words = row.runs.front(),
                            .prepare = row.prepare,
                            .expected = refusal});
    }
    run_rows(rows, ExtendedMemory::Absent);
}

// A change opens the area file denying all others, so that where DOS keeps to sharing (SHARE
// loaded) the host's programs and a second run see it busy while it runs; an open that DOS
// denies for sharing is refused as the host build refuses a locked file, nothing changed.
// DOSBox keeps to no sharing, so the fault injector makes each of a run's first calls fail as
// a sharing violation in turn, and the run whose open of the area file meets it is the one told.
TEST(DosBuild, AnAreaFileHeldByAnotherProgramIsBusy) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    const TemporaryDirectory system;
    const std::vector<std::vector<std::string>> commands = {
        {"messages", "sort", "all"}, {"files", "move", "1", "2", "4"}, {"messages", "areas", "-"}};
    constexpr std::size_t calls = 8;
    std::vector<DosJob> jobs;
    std::vector<std::string> before;
    for (std::size_t index = 0; index < commands.size() * calls; ++index) {
        const std::string folder = "J" + std::to_string(100 + index);
        fs::create_directories(system.path / folder);
        write_areas(system.path / folder, message_areas, unsorted_names());
        write_areas(system.path / folder, file_areas, unsorted_names());
        before.push_back(file_bytes_in(system.path / folder));
        const std::string dos_folder = std::string(1, system_drive) + ":\\" + folder;
        jobs.push_back(
            {.folder = dos_folder,
             .tail = dos_command_tail(commands[index / calls]),
             .environment = {"RA=" + dos_folder,
                             "ZELMOR_FAULT=" + std::to_string(index % calls + 1) + "S"}});
    }
    const DosSession session = run_dos_session({{system_drive, system.path}}, jobs);
    ASSERT_EQ(session.problem, "");
    for (std::size_t command = 0; command < commands.size(); ++command) {
        SCOPED_TRACE(described(commands[command]));
        const std::string file = command == 1 ? "FILES.RA" : "MESSAGES.RA";
        const bool listing = command == 2;
        const std::string busy = (listing ? dos_banner : "") + "Zelmor: " + file +
                                 " is locked by another program or another run of Zelmor; "
                                 "nothing was changed\r\nZelmor: another run is at work on it; "
                                 "try again when the program that holds it has ended\r\n";
        std::size_t told = 0;
        for (std::size_t call = 0; call < calls; ++call) {
            const std::size_t index = command * calls + call;
            const DosResult& result = session.results[index];
            if (result.error != busy)
                continue;
            ++told;
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.output, listing ? "" : dos_banner);
            EXPECT_EQ(file_bytes_in(system.path / ("J" + std::to_string(100 + index))),
                      before[index]);
        }
        EXPECT_EQ(told, 1U);
    }
}

namespace {
// A CHECK compared with the host build's on a copy of the same folder. Where a run stopped in
// its commit left MESSAGES.ZNW, which the host build does not know, the host build checks the
// folder as the next run leaves it, and the DOS build says so in one note of its own.
struct CheckRow {
    std::string description;
    std::vector<std::string> words;
    std::function<void(const fs::path& system)> prepare;
    // The folder as the next run settles it, for the host build; nothing where it is prepare's.
    std::function<void(const fs::path& system)> settled;
    // The DOS build's note of the stopped commit, before its note of the work file.
    std::string stopped_note;
};
} // namespace

// The host build's report with the DOS build's note put before the work file's, the line
// before the verdict.
static std::string with_stopped_note(const std::string& output, const std::string& note) {
    if (note.empty())
        return output;
    std::size_t verdict = output.rfind('\n', output.size() - 2);
    const std::size_t work_note = output.rfind('\n', verdict - 1) + 1;
    return output.substr(0, work_note) + note + "\n" + output.substr(work_note);
}

// Every row in one DOSBox session: status, standard output (CR LF aside) and standard error as
// the host build's, and the DOS build's folder byte for byte as prepared, the stopped commit's
// files too; nothing in the working folder.
static void compare_checks(const std::vector<CheckRow>& rows) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    const TemporaryDirectory work_root;
    const TemporaryDirectory dos_root;
    const TemporaryDirectory host_root;
    std::vector<DosJob> jobs;
    std::vector<ToolResult> host_results;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const std::string name = "J" + std::to_string(100 + index);
        for (const fs::path& root : {work_root.path, dos_root.path, host_root.path})
            fs::create_directories(root / name);
        rows[index].prepare(dos_root.path / name);
        (rows[index].settled ? rows[index].settled : rows[index].prepare)(host_root.path / name);
        host_results.push_back(run_tool({.words = rows[index].words,
                                         .system_directory = host_root.path / name,
                                         .working_directory = work_root.path / name}));
        jobs.push_back({.folder = "W:\\" + name,
                        .tail = dos_command_tail(rows[index].words),
                        .environment = {"RA=R:\\" + name}});
    }
    const DosSession session =
        run_dos_session({{work_drive, work_root.path}, {system_drive, dos_root.path}}, jobs);
    ASSERT_EQ(session.problem, "");
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(rows[index].description + " " + described(rows[index].words));
        const DosResult& result = session.results[index];
        const ToolResult& host = host_results[index];
        const std::string name = "J" + std::to_string(100 + index);
        EXPECT_EQ(result.problem, "");
        EXPECT_EQ(result.status, host.status);
        EXPECT_EQ(result.output,
                  with_crlf(with_stopped_note(host.output, rows[index].stopped_note)));
        EXPECT_EQ(result.error, with_crlf(host.error));
        const TemporaryDirectory untouched;
        rows[index].prepare(untouched.path);
        EXPECT_EQ(file_bytes_in(dos_root.path / name), file_bytes_in(untouched.path));
        EXPECT_TRUE(names_in(work_root.path / name).empty());
    }
}

// Names that repeat ignoring letter case, more groups than CHECK shows, out of order; a control
// character; a length byte past the record's end; empty areas between them.
static std::function<void(const fs::path&)> repeating_names(const AreaKind& kind) {
    return [&kind](const fs::path& system) {
        const std::vector<std::string> names = {
            "Zulu",      "pascal",    "",      "Beta",  "PASCAL", "zulu",  "a\tb",
            "Gamma net", "gamma_net", "beta",  "Delta", "Pascal", "DELTA", "eta",
            "ETA",       "",          "Alpha", "alpha", "Alpha "};
        std::string bytes = make_area_file(kind, names);
        bytes += make_area_record_with_length(kind, "Claims 255", 255, HostBytes::Patterned, 9);
        bytes += make_area_record_with_length(kind, "Claims 255", 255, HostBytes::Patterned, 9);
        write_file_bytes(system / std::string(kind.area_file_name), bytes);
    };
}

// 65,534 message areas, every one named: a group of thousands of areas, many of two or three,
// and names met once. The digests take more than one pass where DOS gives less memory than
// they need.
static void many_repeats(const fs::path& system) {
    std::vector<std::string> names;
    for (std::size_t index = 0; index < most_areas; ++index) {
        if (index % 10 == 3)
            names.push_back(index % 20 == 3 ? "Aardvark" : "AARDVARK");
        else
            names.push_back("Area " + std::to_string(index % 25000));
    }
    write_areas(system, message_areas, names);
}

// The digest the DOS build's search for repeats takes of a name: FNV-1a over the folded bytes.
static std::uint64_t name_digest(const std::string& name) {
    std::uint64_t digest = 14695981039346656037ULL;
    for (const char letter : name) {
        digest ^= fold_letter(static_cast<unsigned char>(letter));
        digest *= 1099511628211ULL;
    }
    return digest;
}

// 32,767 names whose digests all fall in the first of four shares (60,000 named areas take
// four shares of the digests' block under the launcher), so that the search's first share
// overflows its block and it starts again with more shares; 27,233 of them repeat, the rest
// stand once, so that a digest counted twice would make a group of its own.
static void digests_in_one_share(const fs::path& system) {
    std::vector<std::string> names;
    for (std::size_t candidate = 0; names.size() < (most_areas + 1) / 2; ++candidate) {
        const std::string name = "Share " + std::to_string(candidate);
        if ((name_digest(name) >> 32) % 4 == 0)
            names.push_back(name);
    }
    const std::vector<std::string> once(names);
    names.insert(names.end(), once.rbegin() + (32767 - 27233), once.rend());
    write_areas(system, message_areas, names);
}

static std::function<void(const fs::path&)>
with_work_file(std::function<void(const fs::path&)> areas, const AreaKind& kind, std::string work) {
    return [areas, &kind, work](const fs::path& system) {
        areas(system);
        write_file_bytes(system / std::string(kind.work_file_name), work);
    };
}

// CHECK reports what the host build reports on the same files, and changes none of them.
TEST(DosBuild, ChecksAsTheHostBuildDoes) {
    const std::vector<std::string> sample = {"Zeta Net",      "", "announcements",
                                             "C Programming", "", "Pascal"};
    const auto messages = areas_of(message_areas, sample);
    const auto files = areas_of(file_areas, sample);
    const std::vector<std::string> check = {"messages", "check"};
    const std::vector<std::string> check_files = {"files", "check"};
    const auto cut_short = [](const AreaKind& kind) {
        return [&kind](const fs::path& system) {
            write_file_bytes(system / std::string(kind.area_file_name),
                             make_area_file(kind, {"One", ""}) + std::string(17, 'x'));
        };
    };
    const auto too_many = [](const fs::path& system) {
        write_file_bytes(system / "FILES.RA", std::string((most_areas + 1) * 168, '\0'));
    };
    const std::vector<std::string> old_names = {"Old one", "Old two", "Pascal"};
    const std::vector<std::string> new_names = {"General", "", "Local Sales"};
    const auto new_file_alone = [&](const fs::path& system) {
        write_area_file(system / "MESSAGES.ZNW", message_areas, new_names);
        write_area_file(system / "MESSAGES.TMP", message_areas, old_names);
    };
    const auto new_file_in_place = [&](const fs::path& system) {
        write_area_file(system / "MESSAGES.RA", message_areas, new_names);
        write_area_file(system / "MESSAGES.TMP", message_areas, old_names);
    };
    const auto partial_beside = [&](const fs::path& system) {
        write_area_file(system / "MESSAGES.RA", message_areas, old_names);
        write_file_bytes(system / "MESSAGES.ZNW", "a partial new file");
    };
    const auto partial_removed = [&](const fs::path& system) {
        write_area_file(system / "MESSAGES.RA", message_areas, old_names);
    };
    const auto folder_at_work_name = [&](const fs::path& system) {
        messages(system);
        fs::create_directory(system / "MESSAGES.TMP");
        write_file_bytes(system / "MESSAGES.TMP" / "INSIDE.TXT", "kept");
    };
    compare_checks({
        {"a clean folder", check, messages},
        {"a clean folder of file areas", check_files, files},
        {"a preview", {"-n", "files", "check"}, files},
        {"an empty file", check, areas_of(message_areas, {})},
        {"names that repeat, a control character, a length byte past the record", check,
         repeating_names(message_areas)},
        {"the same of file areas", check_files, repeating_names(file_areas)},
        {"a file cut short", check, cut_short(message_areas)},
        {"a file of file areas cut short", check_files, cut_short(file_areas)},
        {"more areas than numbers", check_files, too_many},
        {"a work file that differs", check,
         with_work_file(messages, message_areas,
                        make_area_file(message_areas, {"Zeta Net", "x", "announcements"}))},
        {"a work file of the same areas", check_files,
         with_work_file(files, file_areas, make_area_file(file_areas, sample))},
        {"a kept state cut short", check,
         with_work_file(messages, message_areas, make_area_file(message_areas, {"a"}) + "xyz")},
        {"a kept state of too many areas", check_files,
         with_work_file(files, file_areas, std::string((most_areas + 1) * 168, '\0'))},
        {"a folder at the work file's name", check, folder_at_work_name},
        {"a stopped commit's new file in place of the area file", check, new_file_alone,
         new_file_in_place,
         "note: MESSAGES.ZNW holds the new content of a run stopped in its commit, checked here "
         "as MESSAGES.RA; the next run puts it in place"},
        {"a stopped commit's partial new file beside the area file", check, partial_beside,
         partial_removed,
         "note: MESSAGES.ZNW was left by a run stopped before its commit; the next run removes "
         "it"},
        {"65,534 areas", check, many_repeats},
        {"names whose digests fall in one share", check, digests_in_one_share},
    });
}

// CHECK failed and ended at each of its DOS calls, on a folder where a stopped commit left its
// new file whole and one where it left a partial one beside the area file: whatever happens,
// it changes no file and settles nothing.
TEST(DosBuild, ChecksChangeNothingWhereverTheyStop) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    constexpr std::size_t most_calls = 40;
    const std::vector<std::function<void(const fs::path&)>> folders = {
        [](const fs::path& system) {
            write_area_file(system / "MESSAGES.ZNW", message_areas, unsorted_names());
            write_area_file(system / "MESSAGES.TMP", message_areas, {"Old", "Old"});
        },
        [](const fs::path& system) {
            write_areas(system, message_areas, unsorted_names());
            write_file_bytes(system / "MESSAGES.ZNW", "a partial new file");
            write_area_file(system / "MESSAGES.TMP", message_areas, {"Old", "Pascal"});
        }};
    const TemporaryDirectory system_root;
    std::vector<DosJob> jobs;
    std::vector<std::string> before;
    for (std::size_t index = 0; index < folders.size() * 2 * most_calls; ++index) {
        const std::string folder = "J" + std::to_string(100 + index);
        fs::create_directories(system_root.path / folder);
        folders[index / (2 * most_calls)](system_root.path / folder);
        before.push_back(file_bytes_in(system_root.path / folder));
        const std::size_t point = index % most_calls + 1;
        const bool ends = index / most_calls % 2 == 1;
        jobs.push_back(
            {.folder = "R:\\" + folder,
             .tail = " messages check",
             .environment = {"RA=R:\\" + folder,
                             "ZELMOR_FAULT=" + std::to_string(point) + (ends ? "E" : "")}});
    }
    const DosSession session = run_dos_session({{system_drive, system_root.path}}, jobs);
    ASSERT_EQ(session.problem, "");
    std::size_t clean = 0;
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        SCOPED_TRACE(jobs[index].environment[1] + " in " + jobs[index].folder);
        const DosResult& result = session.results[index];
        EXPECT_EQ(result.problem, "");
        EXPECT_TRUE(result.status == 0 || result.status == 1 || result.status == ended_by_injector);
        EXPECT_EQ(file_bytes_in(system_root.path / ("J" + std::to_string(100 + index))),
                  before[index]);
        clean += result.output.find("note: MESSAGES.ZNW") != std::string::npos ? 1U : 0U;
    }
    // The last points lie past the run's last call, so the run went through.
    EXPECT_GT(clean, 4U);
}

// Where DOS denies the area file's open for sharing (another program holds it, where SHARE is
// loaded), CHECK reads it all the same and tells it locked, as SORT and MOVE would find it.
// DOSBox keeps to no sharing, so the fault injector makes each of the first calls fail so in
// turn; the run whose deny-write open of the area file meets it is the one that tells.
TEST(DosBuild, ChecksTellAnAreaFileHeldByAnotherProgram) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    constexpr std::size_t calls = 8;
    const TemporaryDirectory system_root;
    std::vector<DosJob> jobs;
    std::vector<std::string> before;
    for (std::size_t index = 0; index <= calls; ++index) {
        const std::string folder = "J" + std::to_string(100 + index);
        fs::create_directories(system_root.path / folder);
        write_areas(system_root.path / folder, message_areas, unsorted_names());
        before.push_back(file_bytes_in(system_root.path / folder));
        jobs.push_back(
            {.folder = "R:\\" + folder,
             .tail = " messages check",
             .environment = {"RA=R:\\" + folder,
                             "ZELMOR_FAULT=" +
                                 (index == 0 ? std::string("0") : std::to_string(index) + "S")}});
    }
    const DosSession session = run_dos_session({{system_drive, system_root.path}}, jobs);
    ASSERT_EQ(session.problem, "");
    const DosResult& clean = session.results[0];
    ASSERT_EQ(clean.status, 0) << clean.output << clean.error;
    const std::string count = "MESSAGES.RA holds 17 areas, 14 of them named\r\n";
    ASSERT_NE(clean.output.find(count), std::string::npos) << clean.output;
    std::string locked = replaced(clean.output, count,
                                  count + "MESSAGES.RA is locked by another program or another run "
                                          "of Zelmor, so SORT and MOVE would refuse it\r\n");
    locked = replaced(locked, "SORT and MOVE can take MESSAGES.RA",
                      "SORT and MOVE would refuse "
                      "MESSAGES.RA");
    std::size_t told = 0;
    for (std::size_t index = 1; index <= calls; ++index) {
        SCOPED_TRACE(jobs[index].environment[1]);
        const DosResult& result = session.results[index];
        EXPECT_EQ(file_bytes_in(system_root.path / ("J" + std::to_string(100 + index))),
                  before[index]);
        if (result.output.find(" is locked ") == std::string::npos)
            continue;
        ++told;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, locked);
        EXPECT_EQ(result.error, "");
    }
    EXPECT_EQ(told, 1U);
}

// The lines of a DOS report but those telling the files a stopped commit left.
static std::string without_stopped_commit_notes(const std::string& output) {
    std::string kept;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = std::min(output.find('\n', start), output.size() - 1) + 1;
        const std::string line = output.substr(start, end - start);
        const bool stopped_note =
            line.rfind("note: ", 0) == 0 && (line.find("MESSAGES.Z") != std::string::npos ||
                                             line.find("MESSAGES.U0") != std::string::npos);
        if (!stopped_note)
            kept += line;
        start = end;
    }
    return kept;
}

// A SORT and an UNDO 3 with all ten states kept, each ended at every DOS call: CHECK on the
// folder left tells what the next run does with each file of the stopped commit, in the host
// build's words where the host build meets the same (the old content of a change that stands),
// and reports otherwise what it reports once that run has settled the folder, its status too:
// the work file it compares is the one the next run leaves.
TEST(DosBuild, ChecksAFolderAStoppedCommitLeftAsTheNextRunLeavesIt) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    constexpr std::size_t most_calls = 170;
    const std::vector<std::string> tails = {" messages sort all", " messages undo 3"};
    const TemporaryDirectory system_root;
    std::vector<DosJob> stopped;
    std::vector<DosJob> checks;
    for (std::size_t index = 0; index < tails.size() * most_calls; ++index) {
        const std::string folder = "J" + std::to_string(1000 + index);
        prepare_faulted_folder(system_root.path / folder);
        const std::string environment = "RA=R:\\" + folder;
        stopped.push_back(
            {.folder = "R:\\" + folder,
             .tail = tails[index / most_calls],
             .environment = {environment,
                             "ZELMOR_FAULT=" + std::to_string(index % most_calls + 1) + "E"}});
        for (const char* tail : {" messages check", " messages areas -", " messages check"})
            checks.push_back(
                {.folder = "R:\\" + folder, .tail = tail, .environment = {environment}});
    }
    const std::vector<DosDrive> drives = {{system_drive, system_root.path}};
    ASSERT_EQ(run_dos_session(drives, stopped).problem, "");
    std::vector<std::vector<std::string>> names;
    for (std::size_t index = 0; index < stopped.size(); ++index)
        names.push_back(names_in(system_root.path / ("J" + std::to_string(1000 + index))));
    const DosSession session = run_dos_session(drives, checks);
    ASSERT_EQ(session.problem, "");
    std::size_t old_content_told = 0;
    std::size_t set_aside_told = 0;
    for (std::size_t index = 0; index < stopped.size(); ++index) {
        SCOPED_TRACE(stopped[index].tail + " ended at call " +
                     std::to_string(index % most_calls + 1));
        const DosResult& before = session.results[3 * index];
        const DosResult& after = session.results[3 * index + 2];
        EXPECT_EQ(before.status, after.status) << before.output;
        EXPECT_EQ(without_stopped_commit_notes(before.output), after.output);
        const auto left = [&](const std::string& name) {
            return std::find(names[index].begin(), names[index].end(), name) != names[index].end();
        };
        const std::string folder = "R:\\J" + std::to_string(1000 + index) + "\\";
        if (left("MESSAGES.ZOL") && (left("MESSAGES.RA") || left("MESSAGES.ZNW"))) {
            EXPECT_NE(before.output.find(
                          "note: " + folder +
                          "MESSAGES.ZOL holds the old content of a run stopped after its change; "
                          "the next SORT, MOVE or UNDO puts it in place as MESSAGES.TMP, each "
                          "kept state moving up one\r\n"),
                      std::string::npos)
                << before.output;
            ++old_content_told;
        }
        if (left("MESSAGES.U03")) {
            const std::string told =
                left("MESSAGES.ZOL")
                    ? "MESSAGES.U03 was left by a run of Zelmor that was stopped; the next SORT, "
                      "MOVE or UNDO removes it\r\n"
                    : "MESSAGES.U03 holds a kept state set aside by a run stopped before its "
                      "commit; the next run puts it back as MESSAGES.T03\r\n";
            EXPECT_NE(before.output.find("note: " + folder + told), std::string::npos)
                << before.output;
            ++set_aside_told;
        }
    }
    // Both kinds of run stopped at every instant of their commits.
    EXPECT_GT(old_content_told, 8U);
    EXPECT_GT(set_aside_told, 2U);
}

// A kept state the operator made read-only keeps that attribute through DOS's renames, and DOS
// removes no read-only file; the tool's own names in RA's folder lose it just before they go.
// DOSBox keeps no attributes of the folders it mounts, so the fault injector takes every file
// for read-only (`1R`): each change, made so, leaves the folder as the same change made on
// files that are not read-only, with the same words and status.
TEST(DosBuild, RemovesAReadOnlyStateThatLeavesTheChain) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    const std::vector<std::string> tails = {" messages sort all", " messages move 2 5 20",
                                            " messages undo 3", " messages undo 10"};
    const TemporaryDirectory system_root;
    std::vector<DosJob> jobs;
    for (std::size_t index = 0; index < 2 * tails.size(); ++index) {
        const std::string folder = "J" + std::to_string(100 + index);
        prepare_faulted_folder(system_root.path / folder);
        DosJob job = {.folder = "R:\\" + folder,
                      .tail = tails[index % tails.size()],
                      .environment = {"RA=R:\\" + folder}};
        if (index >= tails.size())
            job.environment.push_back("ZELMOR_FAULT=1R");
        jobs.push_back(job);
    }
    const DosSession session = run_dos_session({{system_drive, system_root.path}}, jobs);
    ASSERT_EQ(session.problem, "");
    for (std::size_t index = 0; index < tails.size(); ++index) {
        SCOPED_TRACE(tails[index]);
        const DosResult& plain = session.results[index];
        const DosResult& read_only = session.results[tails.size() + index];
        EXPECT_EQ(plain.status, 0) << plain.error;
        EXPECT_EQ(read_only.status, plain.status);
        EXPECT_EQ(read_only.error, plain.error);
        const auto folder = [&](std::size_t job) {
            return system_root.path / ("J" + std::to_string(100 + job));
        };
        EXPECT_EQ(files_but_the_index(folder(tails.size() + index)),
                  files_but_the_index(folder(index)));
    }
}

// DOS has no permissions: an operator makes the area file read-only by its attribute (ATTRIB
// +R), which DOS's rename and so the commit would pass over. SORT, MOVE and UNDO, previews too,
// refuse it as the host build refuses a file it may not write, in DOS's words and before
// anything is written; AREAS lists it, and CHECK says SORT and MOVE would refuse it. DOSBox
// tells no attributes of a folder it mounts, so the fault injector tells the area file
// read-only (`1F`).
TEST(DosBuild, RefusesAReadOnlyAreaFileAsTheHostBuildDoes) {
    const auto refusal = [](const std::string& file) {
        return Expected{.status = 1,
                        .output = dos_banner,
                        .error = "Error opening " + file +
                                 ": Access denied\r\nZelmor: the path tried was {system}\\" + file +
                                 "\r\nZelmor: " + file +
                                 " is read-only, so SORT and MOVE refuse it; clear its read-only "
                                 "attribute (ATTRIB -R) to let them write it\r\n"};
    };
    const auto folder = [](const fs::path& system) {
        prepare_faulted_folder(system);
        write_areas(system, file_areas, unsorted_names());
    };
    const std::vector<std::pair<std::vector<std::string>, std::optional<Expected>>> cases = {
        {{"messages", "sort", "all"}, refusal("MESSAGES.RA")},
        {{"messages", "sort", "2", "9"}, refusal("MESSAGES.RA")},
        {{"-n", "messages", "sort", "all"}, refusal("MESSAGES.RA")},
        {{"messages", "move", "1", "2", "9"}, refusal("MESSAGES.RA")},
        {{"files", "move", "1", "2", "9"}, refusal("FILES.RA")},
        {{"files", "sort", "all"}, refusal("FILES.RA")},
        {{"messages", "undo"}, refusal("MESSAGES.RA")},
        {{"messages", "undo", "3"}, refusal("MESSAGES.RA")},
        {{"--dry-run", "messages", "undo", "2"}, refusal("MESSAGES.RA")},
        {{"messages", "areas"}, std::nullopt},
        {{"files", "areas", "-"}, std::nullopt},
        {{"messages", "history"}, std::nullopt},
    };
    std::vector<DosRow> rows;
    for (const auto& [words, expected] : cases)
        rows.push_back({.description = "a read-only area file",
                        .words = words,
                        .prepare = folder,
                        .expected = expected,
                        .environment = {"ZELMOR_FAULT=1F"}});
    run_rows(rows);
}

// CHECK of a read-only area file says what it says of one that is not, with the line that SORT
// and MOVE would refuse it and the verdict that follows, status 1, the folder unchanged.
TEST(DosBuild, ChecksTellAReadOnlyAreaFile) {
    const TemporaryDirectory host_system;
    const TemporaryDirectory host_work;
    prepare_faulted_folder(host_system.path);
    write_areas(host_system.path, file_areas, {"x", "", "y"});
    std::vector<DosRow> rows;
    for (const AreaKind* kind : {&message_areas, &file_areas}) {
        const std::string file(kind->area_file_name);
        const std::vector<std::string> words = {&message_areas == kind ? "messages" : "files",
                                                "check"};
        const ToolResult host = run_tool({.words = words,
                                          .system_directory = host_system.path,
                                          .working_directory = host_work.path});
        ASSERT_EQ(host.status, 0) << host.output << host.error;
        const std::size_t count_end = host.output.find(" named\n");
        ASSERT_NE(count_end, std::string::npos) << host.output;
        std::string output = host.output;
        output.insert(count_end + 7, file + " is read-only, so SORT and MOVE would refuse it\n");
        output = replaced(output, "SORT and MOVE can take " + file,
                          "SORT and MOVE would refuse " + file);
        ASSERT_NE(output, host.output);
        rows.push_back({.description = "a read-only area file",
                        .words = words,
                        .prepare =
                            [](const fs::path& system) {
                                prepare_faulted_folder(system);
                                write_areas(system, file_areas, {"x", "", "y"});
                            },
                        .expected = Expected{.status = 1, .output = with_crlf(output)},
                        .environment = {"ZELMOR_FAULT=1F"}});
    }
    run_rows(rows);
}
