// Starting the tool in a child process with its outputs sent to files, then reading them back.
#include "tests/support/run_tool.h"

#include "tests/support/temporary_directory.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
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

static std::vector<std::string> command_words(const ToolRun& run) {
    std::vector<std::string> command;
    const std::string wrapper = environment_or("ZELMOR_TEST_WRAPPER", "");
    if (!wrapper.empty())
        command.push_back(wrapper);
    command.push_back(environment_or("ZELMOR_TEST_TOOL", ZELMOR_TOOL_PATH));
    command.insert(command.end(), run.words.begin(), run.words.end());
    return command;
}

static int open_console_output(const ToolRun& run, const std::filesystem::path& output_directory) {
    if (run.standard_output == ConsoleOutput::FullDevice)
        return ::open("/dev/full", O_WRONLY);
    if (run.standard_output == ConsoleOutput::File)
        return ::open((output_directory / "out").c_str(), O_WRONLY | O_CREAT, 0644);
    int ends[2];
    if (::pipe(ends) != 0 || ::close(ends[0]) != 0)
        return -1;
    // The tool must meet the closed pipe as a failed write, whatever its parent ignored.
    ::signal(SIGPIPE, SIG_DFL);
    return ends[1];
}

static bool become(const std::optional<RunAs>& run_as) {
    if (!run_as.has_value())
        return true;
    std::vector<gid_t> groups(run_as->more_groups.begin(), run_as->more_groups.end());
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(run_as->group) == 0 &&
           ::setuid(run_as->user) == 0;
}

[[noreturn]] static void start_child(const ToolRun& run, const std::vector<std::string>& command,
                                     const std::filesystem::path& output_directory) {
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = open_console_output(run, output_directory);
    const int error = ::open((output_directory / "err").c_str(), O_WRONLY | O_CREAT, 0644);
    if (input < 0 || output < 0 || error < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(error, 2) < 0 || !become(run.run_as) || ::chdir(run.working_directory.c_str()) != 0)
        ::_exit(126);
    if (run.file_size_limit.has_value()) {
        const rlimit limit = {.rlim_cur = *run.file_size_limit, .rlim_max = *run.file_size_limit};
        // The tool must meet the limit as a failed write, whatever its parent ignored.
        if (::signal(SIGXFSZ, SIG_DFL) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(126);
    }
    ::unsetenv("RA");
    if (run.raw_system_directory.has_value())
        ::setenv("RA", run.raw_system_directory->c_str(), 1);
    else if (run.system_directory.has_value())
        ::setenv("RA", path_for_tool(*run.system_directory).c_str(), 1);
    for (const auto& [name, value] : run.extra_environment)
        ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> arguments;
    for (const std::string& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    ::execv(arguments[0], arguments.data());
    ::_exit(127);
}

namespace {
struct StartedTool {
    pid_t child = -1;
    std::unique_ptr<TemporaryDirectory> outputs;
};
} // namespace

static StartedTool start_tool(const ToolRun& run) {
    StartedTool started;
    started.outputs = std::make_unique<TemporaryDirectory>();
    const std::vector<std::string> command = command_words(run);
    started.child = ::fork();
    if (started.child < 0)
        std::abort();
    if (started.child == 0)
        start_child(run, command, started.outputs->path);
    return started;
}

static ToolResult finish_tool(const StartedTool& started) {
    int wait_status = 0;
    if (::waitpid(started.child, &wait_status, 0) != started.child)
        std::abort();
    ToolResult result;
    result.killed_by_signal = WIFSIGNALED(wait_status);
    result.status =
        result.killed_by_signal ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
    result.output = read_file_bytes(started.outputs->path / "out");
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
