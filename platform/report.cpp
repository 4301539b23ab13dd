// Stopping the program with a report: system errors on standard error with the error code's
// description, the tool's own messages, and texts on the channel their caller chose.
#include "platform/report.h"

#include "platform/system.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {
// Atomic, since the fault handler of a file cut short runs the clean-up too.
std::atomic<void (*)()> failure_clean_up{nullptr};
std::atomic<bool> work_done{false};
} // namespace

void set_failure_clean_up(void (*clean_up)()) {
    failure_clean_up = clean_up;
}

void run_failure_clean_up() {
    if (void (*const clean_up)() = failure_clean_up.exchange(nullptr); clean_up != nullptr)
        clean_up();
}

void mark_work_done() {
    work_done = true;
    failure_clean_up = nullptr;
}

void stop_program(ExitStatus status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        // The console lost part of what we said; before the work is done no success may be
        // claimed after that, and afterwards the work must not be mistaken for undone.
        std::fputs(tool_message(work_done ? "warning: standard output could not be written"
                                          : "error writing standard output")
                       .c_str(),
                   stderr);
        if (!work_done)
            status = ExitStatus::Failure;
    }
    if (status != ExitStatus::Success)
        run_failure_clean_up();
    std::exit(static_cast<int>(status));
}

std::string tool_message(std::string_view text) {
    std::string message = "Zelmor: ";
    message += text;
    message += '\n';
    return message;
}

void warn_verbatim(std::string_view text) {
    // What the command printed so far comes first, as the operator would read it.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// The code must be taken before anything else runs: flushing the console may change it.
static std::string with_description(std::string_view text, int code) {
    std::string line(text);
    line += ": ";
    line += describe_error_code(code);
    line += '\n';
    return line;
}

void fail(std::string_view text, std::initializer_list<std::string> notes) {
    const int code = errno;
    warn_verbatim(with_description(text, code));
    for (const std::string& note : notes)
        warn_verbatim(tool_message(note));
    stop_program(ExitStatus::Failure);
}

void warn(std::string_view text, Detail detail) {
    const int code = errno;
    const std::string message = tool_message(text);
    if (detail == Detail::None) {
        warn_verbatim(message);
        return;
    }
    warn_verbatim(with_description(std::string_view(message).substr(0, message.size() - 1), code));
}

void refuse_verbatim(Channel channel, std::string_view text) {
    std::FILE* stream = channel == Channel::StandardOutput ? stdout : stderr;
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stream);
    stop_program(ExitStatus::Failure);
}

void refuse(std::string_view text) {
    refuse_verbatim(Channel::StandardError, tool_message(text));
}

// The texts are whole already, since memory is what ran out. Once the commit is made the work
// stands, and a failure reported then would have the operator run the command again (a move
// would move the block twice): memory that runs out while the run tells what it did is warned
// of, and the run succeeds.
void refuse_for_memory() {
    if (work_done) {
        warn_verbatim("Zelmor: warning: not enough memory to tell what changed; the command "
                      "was done\n");
        stop_program(ExitStatus::Success);
    }
    refuse_verbatim(Channel::StandardError, "Zelmor: not enough memory; nothing was changed\n");
}

void flush_standard_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        stop_program(ExitStatus::Failure);
}

void refuse_for_memory_on_failed_allocation() {
    std::set_new_handler(refuse_for_memory);
}
