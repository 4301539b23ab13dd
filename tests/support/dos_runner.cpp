// The host side of the DOS tests: one DOSBox session for many runs, guarded by a time limit.
#include "tests/support/dos_runner.h"

#include "tests/support/dosbox_process.h"
#include "tests/support/temporary_directory.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef ZELMOR_DOS_BUILD_FOLDER
#error "ZELMOR_DOS_BUILD_FOLDER must name the folder of the DOS build"
#endif

namespace fs = std::filesystem;

// An empty session takes under a second; the limit leaves room for a slow machine, not for a
// session that hangs.
constexpr double base_time_limit = 60;
// Added to the base for each job when the caller gives no limit: 100 jobs get 60 + 100 * 0.5 = 110
// seconds.
constexpr double time_limit_per_job = 0.5;

// A variable that is set but empty counts as unset.
static std::string environment_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::optional<fs::path> find_dosbox() {
    const std::string named = environment_or("ZELMOR_DOSBOX", "");
    // A path named in ZELMOR_DOSBOX is final: if it cannot be executed, nothing is found and PATH
    // is not searched.
    if (!named.empty())
        return ::access(named.c_str(), X_OK) == 0 ? std::optional<fs::path>(named) : std::nullopt;
    std::istringstream folders(environment_or("PATH", "/usr/bin:/bin"));
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / "dosbox";
        // An empty PATH entry is skipped; it would otherwise turn into plain "dosbox" in the
        // working folder.
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

fs::path dos_build_folder() {
    return environment_or("ZELMOR_DOS_BUILD", ZELMOR_DOS_BUILD_FOLDER);
}

std::optional<std::string> dos_tests_unavailable() {
    if (!find_dosbox().has_value())
        return "dosbox is not installed, so the DOS build was not tested (Debian: apt-get "
               "install dosbox)";
    if (!fs::exists(dos_build_folder() / "ZELMOR.EXE"))
        return "there is no DOS build at " + dos_build_folder().string() +
               " (it needs clang and ld.lld when the tests are configured)";
    return std::nullopt;
}

static bool needs_quotes(const std::string& word) {
    return word.empty() || word.find_first_of(" \t") != std::string::npos;
}

// The words SORT, a b and an empty one give SORT "a b" "" with a blank before each; no words give
// an empty tail, without even a blank.
std::string dos_command_tail(const std::vector<std::string>& words) {
    std::string tail;
    for (const std::string& word : words)
        tail += needs_quotes(word) ? " \"" + word + "\"" : " " + word;
    return tail;
}

// DOSBox's settings for a run with no window, no sound and as much speed as the host has.
static std::string configuration(const std::vector<DosDrive>& drives,
                                 ExtendedMemory extended_memory) {
    std::string text = "[sdl]\noutput=surface\n[dosbox]\nmemsize=63\n"
                       "[cpu]\ncore=dynamic\ncputype=auto\ncycles=max\n"
                       "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
                       "disney=false\n[midi]\nmpu401=none\nmididevice=none\n"
                       "[serial]\nserial1=disabled\nserial2=disabled\n"
                       "[dos]\nxms=" +
                       std::string(extended_memory == ExtendedMemory::Offered ? "true" : "false") +
                       "\nems=false\numb=true\n[autoexec]\n";
    for (const DosDrive& drive : drives)
        text += "mount " + std::string(1, drive.letter) + " \"" + drive.folder.string() + "\"\n";
    // The mounts must come before this, as the drive switched to is one of them. `exit` ends
    // DOSBox once the launcher returns; without it the session would sit at its prompt until the
    // time limit.
    text += std::string(1, runner_drive) + ":\nLAUNCH.EXE " + runner_drive + ":\\JOBS.TXT\nexit\n";
    return text;
}

// Jobs count from 0 here and from 1 in the file names: job 0 with OUT gives Y:\OUT\1.OUT.
// read_outputs builds the same names on the host side, so the two must change together.
static std::string output_name(std::size_t job, const char* extension) {
    return std::string(1, runner_drive) + ":\\OUT\\" + std::to_string(job + 1) + "." + extension;
}

// After the S line that names the status file comes one block of lettered lines for each job, from
// J with its number to X. The numbers start at 1, and read_statuses matches the lines of
// STATUS.TXT to results by them.
static std::string job_file(const std::vector<DosJob>& jobs) {
    std::string text = std::string("S ") + runner_drive + ":\\STATUS.TXT\n";
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        const DosJob& job = jobs[index];
        text += "J " + std::to_string(index + 1) + "\nP " + job.program + "\nD " + job.folder +
                "\nT " + job.tail + "\n";
        for (const std::string& string : job.environment)
            text += "E " + string + "\n";
        if (job.free_paragraphs != 0)
            text += "M " + std::to_string(job.free_paragraphs) + "\n";
        text += "O " + output_name(index, "OUT") + "\nR " + output_name(index, "ERR") + "\nX\n";
    }
    return text;
}

// STATUS.TXT: "number status how" for each run (how: 0 a normal end), or "number exec error"
// for a program DOS could not start, and "done" after the last; or "stopped: why" where the
// launcher met trouble of its own.
static void read_statuses(const fs::path& folder, DosSession& session) {
    std::istringstream lines(read_file_bytes(folder / "STATUS.TXT"));
    std::string line;
    bool done = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // "3 0 0" sets the third result's status to 0, "3 exec 2" makes its problem DOS error 2,
        // and "3 1 2" is an abnormal end that leaves the status at -1.
        std::istringstream words(line);
        std::string number;
        std::string first;
        int second = 0;
        words >> number >> first >> second;
        if (number == "done") {
            done = true;
            continue;
        }
        if (number == "stopped:") {
            session.problem = "the launcher " + line;
            continue;
        }
        // A line cut short by a killed session is no run's.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A number of 0 wraps round to the largest size_t here, so the check after it drops that
        // line along with numbers past the last job.
        const std::size_t index = std::stoul(number) - 1;
        if (index >= session.results.size())
            continue;
        DosResult& result = session.results[index];
        if (first == "exec")
            result.problem = "DOS could not start the program: error " + std::to_string(second);
        else if (second != 0)
            result.problem = "the program ended abnormally (" + std::to_string(second) + ")";
        else
            result.status = std::stoi(first);
    }
    // A reason already given, by the launcher or by the time limit, says more than this one and is
    // kept.
    if (!done && session.problem.empty())
        session.problem = "the launcher did not finish the job file";
}

static void read_outputs(const fs::path& folder, DosSession& session) {
    for (std::size_t index = 0; index < session.results.size(); ++index) {
        DosResult& result = session.results[index];
        const std::string name = std::to_string(index + 1);
        result.output = read_file_bytes(folder / "OUT" / (name + ".OUT"));
        result.error = read_file_bytes(folder / "OUT" / (name + ".ERR"));
        // Needs read_statuses to have run: a status still at -1 without a problem means that no
        // line of STATUS.TXT told how this run ended.
        if (result.status < 0 && result.problem.empty())
            result.problem = "the run has no status";
    }
}

DosSession run_dos_session(const std::vector<DosDrive>& drives, const std::vector<DosJob>& jobs,
                           std::optional<double> time_limit, ExtendedMemory extended_memory) {
    DosSession session;
    // Sized before the first return, so the caller finds one result for each job even when nothing
    // ran.
    session.results.resize(jobs.size());
    const std::optional<fs::path> dosbox = find_dosbox();
    if (!dosbox.has_value()) {
        session.problem = "dosbox is not installed";
        return session;
    }
    const TemporaryDirectory runner;
    // copy_file throws when a program is missing from the build folder, so all three must be there
    // even if no job uses DOSCHECK.EXE.
    for (const char* program : {"ZELMOR.EXE", "LAUNCH.EXE", "DOSCHECK.EXE"})
        fs::copy_file(dos_build_folder() / program, runner.path / program);
    fs::create_directory(runner.path / "OUT");
    std::vector<DosDrive> mounted = drives;
    // The runner's own letter is taken here, so the caller's drives must use others.
    mounted.push_back({runner_drive, runner.path});
    write_file_bytes(runner.path / "dosbox.conf", configuration(mounted, extended_memory));
    write_file_bytes(runner.path / "JOBS.TXT", job_file(jobs));
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = start_dosbox(*dosbox, runner.path);
    const double limit = time_limit.value_or(base_time_limit +
                                             time_limit_per_job * static_cast<double>(jobs.size()));
    // A failed start is caught before the wait: given a pid of -1, waitpid would mean any child,
    // and kill every process it may signal.
    if (child < 0 || wait_for_dosbox(child, limit) == DosboxEnd::Killed)
        session.problem = "DOSBox did not end within " + std::to_string(limit) + " s; its log:\n" +
                          read_file_bytes(runner.path / "dosbox.log");
    session.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Read after a killed session too, so that runs which finished keep their results. The
    // statuses come first, as read_outputs judges by them.
    read_statuses(runner.path, session);
    read_outputs(runner.path, session);
    return session;
}

std::string with_crlf(const std::string& text) {
    std::string converted;
    for (const char letter : text) {
        // The empty test covers a text that starts with LF, where back() would have no character
        // to read.
        if (letter == '\n' && (converted.empty() || converted.back() != '\r'))
            converted += '\r';
        converted += letter;
    }
    return converted;
}
