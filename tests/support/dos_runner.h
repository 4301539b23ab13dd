// Runs the DOS build in DOSBox from the host, many runs in one headless session: the runner
// writes a job file for the launcher (dos/launcher), mounts the given folders as drives, starts
// DOSBox once with a time limit, and reads back each run's standard output, standard error and
// exit status.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A host folder that the session sees as a DOS drive.
struct DosDrive {
    char letter;
    std::filesystem::path folder;
};

// The drive the runner keeps for itself: the programs, the job file and what the runs leave.
inline constexpr char runner_drive = 'Y';
// The DOS build's program as the jobs name it, and the tests' check of the platform layer.
inline constexpr const char* dos_tool = "Y:\\ZELMOR.EXE";
inline constexpr const char* dos_layer_check = "Y:\\DOSCHECK.EXE";

struct DosJob {
    std::string program = dos_tool;
    // The working folder, with its drive, as DOS names it: W:\ or W:\J001.
    std::string folder = "Y:\\";
    // The command tail exactly as the program finds it in its PSP, at most 126 bytes; DOS's
    // shell starts it with a blank.
    std::string tail;
    // The environment, "NAME=value" each, and nothing else.
    std::vector<std::string> environment;
    // The most conventional memory, in paragraphs of 16 bytes, left free in one block for the
    // run, as where resident programs took the rest; 0: as DOSBox leaves it.
    unsigned free_paragraphs = 0;
};

struct DosResult {
    // The exit status, or -1 where the run did not end normally (see problem).
    int status = -1;
    std::string output;
    std::string error;
    std::string problem;
};

struct DosSession {
    // Every result, in the order of the jobs.
    std::vector<DosResult> results;
    // Why the session did not run every job; empty when it did.
    std::string problem;
    double seconds = 0;
};

// Where dosbox is: ZELMOR_DOSBOX, or the PATH; nothing where it is not installed.
std::optional<std::filesystem::path> find_dosbox();

// The folder with ZELMOR.EXE, LAUNCH.EXE and DOSCHECK.EXE: ZELMOR_DOS_BUILD, or the one this build
// made.
std::filesystem::path dos_build_folder();

// Why the DOS end-to-end tests cannot run here (no dosbox, no DOS build), or nothing.
std::optional<std::string> dos_tests_unavailable();

// The tail DOS's shell would give for these words: each after a blank, in double quotes where
// it is empty or holds a blank or a tab.
std::string dos_command_tail(const std::vector<std::string>& words);

// The text with DOS's line ends: CR LF for each LF that has no CR before it.
std::string with_crlf(const std::string& text);

// Whether the session's DOS has an XMS driver, as most have, or runs in conventional memory
// alone.
enum class ExtendedMemory { Offered, Absent };

// DOSBox is killed once `time_limit` seconds have passed, by default a minute and half a second
// for each job; the session's problem then says so, with DOSBox's log.
DosSession run_dos_session(const std::vector<DosDrive>& drives, const std::vector<DosJob>& jobs,
                           std::optional<double> time_limit = std::nullopt,
                           ExtendedMemory extended_memory = ExtendedMemory::Offered);
