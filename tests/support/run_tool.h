// Runs the built zelmor executable as an operator would: given words, RA and a working
// directory, with no standard input, and captures its status and both output streams.
//
// ZELMOR_TEST_TOOL names another executable to test, ZELMOR_TEST_WRAPPER a program to start it
// with (an emulator, say), and ZELMOR_TEST_PATH_STYLE=windows hands RA over as a Windows path.
// A run that the wrapper failed to start at all is started again, a few times at most.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Where standard output goes: a file the result reads back, a device that takes nothing, a
// pipe whose reader has gone, a pipe that the result is read from as the tool writes it, or
// such a pipe whose reader goes away once it has read `close_after` (as `| head` does), or a
// pseudo-terminal read as a pipe is, set to pass every byte through as it was written.
enum class ConsoleOutput { File, FullDevice, ClosedPipe, Pipe, PipeClosedEarly, Terminal };

// What the tool's parent did with SIGPIPE, which the tool inherits: a shell leaves it at its
// default, a test harness or service manager may ignore it.
enum class InheritedPipeSignal { Default, Ignored };

// The user a run is made as, where the tests run as root and permissions must count.
struct RunAs {
    unsigned user = 0;
    unsigned group = 0;
    std::vector<unsigned> more_groups;
};

struct ToolRun {
    std::vector<std::string> words;
    // The system directory RA names; unset leaves RA out of the environment.
    std::optional<std::filesystem::path> system_directory;
    // An RA value passed exactly as given, in place of system_directory.
    std::optional<std::string> raw_system_directory;
    std::filesystem::path working_directory;
    std::vector<std::pair<std::string, std::string>> extra_environment;
    // A limit on the size of any file the tool writes, as a full disk would set; the tool must
    // make writes past it fail with EFBIG rather than die of SIGXFSZ. Linux only.
    std::optional<std::uintmax_t> file_size_limit;
    ConsoleOutput standard_output = ConsoleOutput::File;
    // For PipeClosedEarly: the reader stops once what it read holds this text; empty, after the
    // first read that brings anything.
    std::string close_after;
    InheritedPipeSignal pipe_signal = InheritedPipeSignal::Default;
    std::optional<RunAs> run_as;
    // The executable to start in place of the tested one, such as a copy that the user of
    // run_as can reach (tests/support/tool_copy.h).
    std::optional<std::filesystem::path> tool;
};

// The status of a run whose child could not start the tool: its standard error then holds a
// line "run_tool: " with the step that failed and the system's description of why, such as
// "run_tool: execv /root/zelmor/build/cli/zelmor: Permission denied".
inline constexpr int tool_not_started = 125;

struct ToolResult {
    // The exit status, or 128 + the signal number when a signal ended the process.
    int status = -1;
    bool killed_by_signal = false;
    std::string output;
    std::string error;
};

ToolResult run_tool(const ToolRun& run);

// The executable the runs start: the built tool, or the one ZELMOR_TEST_TOOL names.
std::filesystem::path tested_tool();

// Starts every run at once and waits for them all; the results are in the order of the runs.
std::vector<ToolResult> run_tools_together(const std::vector<ToolRun>& runs);

// The path as the tested executable sees it (a Windows path under ZELMOR_TEST_PATH_STYLE).
std::string path_for_tool(const std::filesystem::path& path);

// True when the tested executable is the Windows build (ZELMOR_TEST_PATH_STYLE=windows).
bool tool_runs_on_windows();
