// Starting the tool in a child process with its outputs sent to files, then reading them back.
#include "tests/support/run_tool.h"

#include "tests/support/temporary_directory.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <optional>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#ifndef ZELMOR_TOOL_PATH
#error "ZELMOR_TOOL_PATH must name the built executable"
#endif

static std::string environment_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

bool tool_runs_on_windows() {
    return environment_or("ZELMOR_TEST_PATH_STYLE", "") == "windows";
}

std::string path_for_tool(const std::filesystem::path& path) {
    if (!tool_runs_on_windows())
        return path.string();
    std::string windows_path = "Z:" + std::filesystem::absolute(path).string();
    for (char& letter : windows_path) {
        if (letter == '/')
            letter = '\\';
    }
    return windows_path;
}

std::filesystem::path tested_tool() {
    return environment_or("ZELMOR_TEST_TOOL", ZELMOR_TOOL_PATH);
}

static std::vector<std::string> command_words(const ToolRun& run) {
    std::vector<std::string> command;
    const std::string wrapper = environment_or("ZELMOR_TEST_WRAPPER", "");
    if (!wrapper.empty())
        command.push_back(wrapper);
    command.push_back(run.tool.has_value() ? run.tool->string() : tested_tool().string());
    command.insert(command.end(), run.words.begin(), run.words.end());
    return command;
}

// `pipe_ends` is the pipe the parent reads, for ConsoleOutput::Pipe.
static bool reads_a_pipe(ConsoleOutput output) {
    return output == ConsoleOutput::Pipe || output == ConsoleOutput::PipeClosedEarly;
}

static int open_console_output(const ToolRun& run, const std::filesystem::path& output_directory,
                               const int pipe_ends[2]) {
    if (reads_a_pipe(run.standard_output) || run.standard_output == ConsoleOutput::Terminal) {
        ::close(pipe_ends[0]);
        return pipe_ends[1];
    }
    if (run.standard_output == ConsoleOutput::FullDevice)
        return ::open("/dev/full", O_WRONLY);
    if (run.standard_output == ConsoleOutput::File)
        return ::open((output_directory / "out").c_str(), O_WRONLY | O_CREAT, 0644);
    int ends[2];
    if (::pipe(ends) != 0 || ::close(ends[0]) != 0)
        return -1;
    return ends[1];
}

// A child that cannot start the tool has no assertion to fail; it says which step failed and
// why on the standard error that the result reads back, and exits with a status of its own, so
// that a start that never happened cannot pass for a status of the tool. (The tests fork with
// no other thread running, so the child may still allocate.)
[[noreturn]] static void child_failed(const std::string& step) {
    const std::string line = "run_tool: " + step + ": " + std::strerror(errno) + "\n";
    // Nothing is left to tell if even this write fails; the status still says it.
    [[maybe_unused]] const ssize_t written = ::write(2, line.data(), line.size());
    ::_exit(tool_not_started);
}

// Standard error first, so that every later step can report into it; a failure to open it is
// reported on the tests' own standard error, the test log.
static void connect_console(const ToolRun& run, const std::filesystem::path& output_directory,
                            const int pipe_ends[2]) {
    const std::string error_path = (output_directory / "err").string();
    const int error = ::open(error_path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (error < 0 || ::dup2(error, 2) < 0)
        child_failed("open " + error_path);
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, 0) < 0)
        child_failed("open /dev/null as standard input");
    const int output = open_console_output(run, output_directory, pipe_ends);
    if (output < 0 || ::dup2(output, 1) < 0)
        child_failed("open standard output");
}

static void become(const std::optional<RunAs>& run_as) {
    if (!run_as.has_value())
        return;
    std::vector<gid_t> groups(run_as->more_groups.begin(), run_as->more_groups.end());
    if (::setgroups(groups.size(), groups.data()) != 0)
        child_failed("setgroups");
    if (::setgid(run_as->group) != 0)
        child_failed("setgid " + std::to_string(run_as->group));
    if (::setuid(run_as->user) != 0)
        child_failed("setuid " + std::to_string(run_as->user));
}

static void limit_file_size(const std::optional<std::uintmax_t>& file_size_limit) {
    if (!file_size_limit.has_value())
        return;
    const rlimit limit = {.rlim_cur = *file_size_limit, .rlim_max = *file_size_limit};
    // The tool must meet the limit as a failed write, whatever its parent ignored.
    if (::signal(SIGXFSZ, SIG_DFL) == SIG_ERR)
        child_failed("restore SIGXFSZ");
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        child_failed("setrlimit RLIMIT_FSIZE");
}

static void set_environment(const ToolRun& run) {
    ::unsetenv("RA");
    if (run.raw_system_directory.has_value())
        ::setenv("RA", run.raw_system_directory->c_str(), 1);
    else if (run.system_directory.has_value())
        ::setenv("RA", path_for_tool(*run.system_directory).c_str(), 1);
    for (const auto& [name, value] : run.extra_environment)
        ::setenv(name.c_str(), value.c_str(), 1);
}

[[noreturn]] static void start_child(const ToolRun& run, const std::vector<std::string>& command,
                                     const std::filesystem::path& output_directory,
                                     const int pipe_ends[2]) {
    connect_console(run, output_directory, pipe_ends);
    become(run.run_as);
    if (::chdir(run.working_directory.c_str()) != 0)
        child_failed("chdir " + run.working_directory.string());
    limit_file_size(run.file_size_limit);
    // The tool must meet a reader that went away alike, whatever its parent did with the signal.
    if (::signal(SIGPIPE, run.pipe_signal == InheritedPipeSignal::Ignored ? SIG_IGN : SIG_DFL) ==
        SIG_ERR)
        child_failed("set SIGPIPE");
    set_environment(run);
    std::vector<char*> arguments;
    for (const std::string& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    ::execv(arguments[0], arguments.data());
    child_failed("execv " + command[0]);
}

namespace {
struct StartedTool {
    pid_t child = -1;
    std::unique_ptr<TemporaryDirectory> outputs;
    // The reading end of standard output's pipe or terminal, for ConsoleOutput::Pipe and
    // ConsoleOutput::Terminal.
    int output_pipe = -1;
    // For ConsoleOutput::PipeClosedEarly, what the reader waits for before it goes.
    std::optional<std::string> close_after;
};
} // namespace

// A pseudo-terminal in raw mode, so that what the tool writes is read back byte for byte, with
// no line ends added; the reading end first, as a pipe's.
static void open_terminal(int ends[2]) {
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&ends[0], &ends[1], nullptr, &raw, nullptr) != 0)
        std::abort();
}

static StartedTool start_tool(const ToolRun& run) {
    StartedTool started;
    started.outputs = std::make_unique<TemporaryDirectory>();
    started.close_after = run.standard_output == ConsoleOutput::PipeClosedEarly
                              ? std::optional<std::string>(run.close_after)
                              : std::nullopt;
    const std::vector<std::string> command = command_words(run);
    int pipe_ends[2] = {-1, -1};
    if (reads_a_pipe(run.standard_output) && ::pipe(pipe_ends) != 0)
        std::abort();
    if (run.standard_output == ConsoleOutput::Terminal)
        open_terminal(pipe_ends);
    started.child = ::fork();
    if (started.child < 0)
        std::abort();
    if (started.child == 0)
        start_child(run, command, started.outputs->path, pipe_ends);
    if (pipe_ends[1] >= 0)
        ::close(pipe_ends[1]);
    started.output_pipe = pipe_ends[0];
    return started;
}

// Read to its end before the child is waited for, so that a child that fills the pipe is never
// left waiting for a reader; or, with `close_after`, only until it has come, and then closed
// while the child may still write.
static std::string read_pipe(int descriptor, const std::optional<std::string>& close_after) {
    std::string text;
    char buffer[65536];
    for (;;) {
        if (close_after.has_value() && !text.empty() &&
            text.find(*close_after) != std::string::npos)
            break;
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return text;
}

static ToolResult finish_tool(const StartedTool& started) {
    const std::string piped =
        started.output_pipe >= 0 ? read_pipe(started.output_pipe, started.close_after) : "";
    int wait_status = 0;
    if (::waitpid(started.child, &wait_status, 0) != started.child)
        std::abort();
    ToolResult result;
    result.killed_by_signal = WIFSIGNALED(wait_status);
    result.status =
        result.killed_by_signal ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
    result.output =
        started.output_pipe >= 0 ? piped : read_file_bytes(started.outputs->path / "out");
    result.error = read_file_bytes(started.outputs->path / "err");
    return result;
}

static ToolResult run_once(const ToolRun& run) {
    return finish_tool(start_tool(run));
}

std::vector<ToolResult> run_tools_together(const std::vector<ToolRun>& runs) {
    std::vector<StartedTool> started;
    for (const ToolRun& run : runs)
        started.push_back(start_tool(run));
    std::vector<ToolResult> results;
    for (const StartedTool& tool : started)
        results.push_back(finish_tool(tool));
    return results;
}

// The tool prints its banner before anything else, so a failed run with nothing on standard
// output never reached it: an emulator that could not start it. Wine does that now and then
// on a loaded machine ("wine client error:0: recvmsg: Connection reset by peer", or a failed
// mapping at start-up that WINEDEBUG=-all keeps silent, both with status 1).
// A run whose standard output is not read back tells nothing of that.
static bool emulator_failed_to_start(const ToolRun& run, const ToolResult& result) {
    return !environment_or("ZELMOR_TEST_WRAPPER", "").empty() &&
           run.standard_output == ConsoleOutput::File && result.status != 0 &&
           !result.killed_by_signal && result.output.empty();
}

ToolResult run_tool(const ToolRun& run) {
    constexpr int attempts = 4;
    ToolResult result = run_once(run);
    for (int attempt = 1; attempt < attempts && emulator_failed_to_start(run, result); ++attempt) {
        std::fprintf(stderr,
                     "run_tool: the wrapper did not start the tool (status %d: %s); "
                     "starting it again\n",
                     result.status, result.error.c_str());
        result = run_once(run);
    }
    return result;
}
