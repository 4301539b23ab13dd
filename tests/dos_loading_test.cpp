// ZELMOR.EXE as DOS loads it: the first part alone, the later ones read from the file as a run
// needs them. A part read from a copy cut short or altered is never run and the run changes
// nothing, and a run starts in far less conventional memory than the whole file takes.
#include "tests/support/area_fixture.h"
#include "tests/support/dos_runner.h"
#include "tests/support/run_tool.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_texts.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Each later part's 32-byte header lies at the start of a 64 KiB of the file: MOVE's first,
// then CHECK's, UNDO's and HISTORY's, then SORT's.
constexpr std::size_t part_size = 0x10000;
constexpr std::size_t header_size = 32;
enum LaterPart : std::size_t { ChangesPart = 1, HistoryPart = 2, StatesPart = 3, SortingPart = 4 };

const std::string cut_short_refusal =
    "Zelmor: ZELMOR.EXE is cut short or is not the copy this run started from: copy the whole "
    "of ZELMOR.EXE again; nothing was changed\r\n";
const std::string memory_refusal = "Zelmor: not enough memory; nothing was changed\r\n"
                                   "Zelmor: free some memory, for example by ending other "
                                   "programs, and run the command again\r\n";

struct LoadCase {
    std::string description;
    std::vector<std::string> words;
    // Makes the copy of ZELMOR.EXE the run starts from out of the whole one.
    std::function<void(std::string& program)> alter;
    // Words run first in the same folder, in all the memory DOSBox leaves: what the case's
    // command needs to find there (a kept state for UNDO); none where empty.
    std::vector<std::string> first_words;
    // The most paragraphs of conventional memory the run finds free; 0: as DOSBox leaves it.
    unsigned free_paragraphs = 0;
    int status = 0;
    // What standard error must hold, where the run is refused.
    std::optional<std::string> error;
};

// A run's folder: its own ZELMOR.EXE and the system folder RA names.
struct CaseFolder {
    fs::path folder;
    std::string dos_folder;
};

constexpr char work_drive = 'W';
} // namespace

static std::string folder_bytes(const fs::path& folder) {
    std::string all;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        all += entry.path().filename().string() + ":" + read_file_bytes(entry.path()) + "\n";
    return all;
}

static void cut_at(std::string& program, std::size_t size) {
    program.resize(size);
}

// Two neighbouring bytes of the part at `part` that differ, exchanged: the same bytes in
// another order.
static void swap_bytes_of(std::string& program, std::size_t part) {
    std::size_t at = part * part_size + header_size + 0x200;
    while (program[at] == program[at + 1])
        ++at;
    std::swap(program[at], program[at + 1]);
}

// Runs each case from its own copy of ZELMOR.EXE, all in one DOSBox session; a refused run
// must leave the system folder byte for byte as it was.
static void run_load_cases(const std::vector<LoadCase>& cases) {
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    const std::string whole = read_file_bytes(dos_build_folder() / "ZELMOR.EXE");
    ASSERT_GT(whole.size(), SortingPart * part_size + header_size);
    const TemporaryDirectory work;
    std::vector<CaseFolder> folders;
    std::vector<std::string> before;
    std::vector<DosJob> jobs;
    std::vector<std::size_t> job_of_case;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const std::string name = "J" + std::to_string(100 + index);
        const CaseFolder folder = {work.path / name, std::string(1, work_drive) + ":\\" + name};
        fs::create_directories(folder.folder / "SYS");
        write_area_file(folder.folder / "SYS" / "MESSAGES.RA", message_areas, numbered_names(300));
        std::string program = whole;
        if (cases[index].alter)
            cases[index].alter(program);
        write_file_bytes(folder.folder / "ZELMOR.EXE", program);
        before.push_back(folder_bytes(folder.folder / "SYS"));
        const std::string ra = "RA=" + folder.dos_folder + "\\SYS";
        if (!cases[index].first_words.empty())
            jobs.push_back({.folder = folder.dos_folder,
                            .tail = dos_command_tail(cases[index].first_words),
                            .environment = {ra}});
        job_of_case.push_back(jobs.size());
        jobs.push_back({.program = folder.dos_folder + "\\ZELMOR.EXE",
                        .folder = folder.dos_folder,
                        .tail = dos_command_tail(cases[index].words),
                        .environment = {ra},
                        .free_paragraphs = cases[index].free_paragraphs});
        folders.push_back(folder);
    }
    const DosSession session = run_dos_session({{work_drive, work.path}}, jobs);
    ASSERT_EQ(session.problem, "");
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const LoadCase& load_case = cases[index];
        const DosResult& result = session.results[job_of_case[index]];
        SCOPED_TRACE(load_case.description);
        EXPECT_EQ(result.problem, "");
        EXPECT_EQ(result.status, load_case.status);
        if (load_case.error.has_value()) {
            EXPECT_EQ(result.output, "");
            EXPECT_EQ(result.error, *load_case.error);
            EXPECT_TRUE(folder_bytes(folders[index].folder / "SYS") == before[index])
                << "the system folder changed";
        } else {
            EXPECT_EQ(result.error.find("warning"), std::string::npos) << result.error;
        }
    }
}

// A copy cut short or with one byte altered is refused for each command whose part it spoils,
// before any file call of the command; the parts it holds whole still run.
TEST(DosBuild, RefusesAPartReadFromACopyCutShortOrAltered) {
    const auto altered_at = [](std::size_t offset) {
        return [offset](std::string& program) {
            program[offset] = static_cast<char>(program[offset] ^ 0x20);
        };
    };
    run_load_cases({
        {.description = "cut inside SORT's part",
         .words = {"messages", "sort", "all"},
         .alter = [](std::string& program) { cut_at(program, program.size() - 100); },
         .status = 1,
         .error = cut_short_refusal},
        {.description = "cut after the first part",
         .words = {"messages", "move", "1", "2", "9"},
         .alter = [](std::string& program) { cut_at(program, ChangesPart * part_size); },
         .status = 1,
         .error = cut_short_refusal},
        {.description = "cut inside MOVE's header",
         .words = {"messages", "move", "1", "2", "9"},
         .alter = [](std::string& program) { cut_at(program, ChangesPart * part_size + 10); },
         .status = 1,
         .error = cut_short_refusal},
        {.description = "a byte of CHECK's code altered",
         .words = {"messages", "check"},
         .alter = altered_at(HistoryPart * part_size + header_size + 0x400),
         .status = 1,
         .error = cut_short_refusal},
        {.description = "two bytes of MOVE's code exchanged",
         .words = {"messages", "move", "1", "2", "9"},
         .alter = [](std::string& program) { swap_bytes_of(program, ChangesPart); },
         .status = 1,
         .error = cut_short_refusal},
        {.description = "the length in UNDO's header altered",
         .words = {"messages", "undo"},
         .alter = altered_at(StatesPart * part_size + 4),
         .status = 1,
         .error = cut_short_refusal},
        {.description = "the last byte of SORT's part altered",
         .words = {"-n", "messages", "sort", "all"},
         .alter =
             [](std::string& program) { program.back() = static_cast<char>(program.back() ^ 1); },
         .status = 1,
         .error = cut_short_refusal},
        {.description = "a listing from a copy cut inside SORT's part",
         .words = {"messages", "areas", "-"},
         .alter = [](std::string& program) { cut_at(program, program.size() - 100); }},
        {.description = "a move from a copy cut inside SORT's part",
         .words = {"messages", "move", "1", "2", "9"},
         .alter = [](std::string& program) { cut_at(program, program.size() - 100); }},
    });
}

// Under the launcher every command runs with the paragraphs of conventional memory that
// docs/dos.md gives for it free in one block (the whole file would take 20,488 to start: 320
// KiB), and the first part's block for a later part is handed back before the command runs, so
// that the command's own blocks find room; with too little, the run is refused for memory with
// nothing changed.
TEST(DosBuild, StartsInLittleConventionalMemory) {
    std::vector<LoadCase> cases = {
        {.description = "AREAS", .words = {"messages", "areas", "-"}, .free_paragraphs = 8208},
        {.description = "MOVE",
         .words = {"messages", "move", "1", "2", "9"},
         .free_paragraphs = 8240},
        {.description = "SORT", .words = {"messages", "sort", "all"}, .free_paragraphs = 8760},
        {.description = "CHECK", .words = {"messages", "check"}, .free_paragraphs = 11328},
        {.description = "HISTORY", .words = {"messages", "history"}, .free_paragraphs = 8720},
    };
    cases.push_back({.description = "UNDO",
                     .words = {"messages", "undo"},
                     .first_words = {"messages", "sort", "all"},
                     .free_paragraphs = 8208});
    const std::size_t commands = cases.size();
    for (std::size_t index = 0; index < commands; ++index) {
        LoadCase refused = cases[index];
        refused.description += " in too little memory";
        refused.first_words.clear();
        refused.free_paragraphs = 6000;
        refused.status = 1;
        // AREAS - prints its banner on standard error, where the listing is not.
        refused.error = (index == 0 ? with_crlf(banner) : "") + memory_refusal;
        cases.push_back(refused);
    }
    run_load_cases(cases);
}
