// Stopping the program with a report: system errors on standard error with the error code's
// description, plain messages on the channel their caller chose.
#include "platform/report.h"

#include "platform/system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

namespace {
void (*failure_clean_up)() = nullptr;
bool work_done = false;
} // namespace

void set_failure_clean_up(void (*clean_up)()) {
    failure_clean_up = clean_up;
}

void run_failure_clean_up() {
    if (failure_clean_up != nullptr)
        std::exchange(failure_clean_up, nullptr)();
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

void report_warning(std::string_view text) {
    // The code must be taken before anything else runs: flushing the console may change it.
    const int code = errno;
    std::fflush(stdout);
    const std::string description = describe_error_code(code);
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(text.size()), text.data(),
                 description.c_str());
}

void report_error(std::string_view text) {
    report_warning(text);
    stop_program(ExitStatus::Failure);
}

std::string tool_message(std::string_view text) {
    std::string message = "Zelmor: ";
    message += text;
    message += '\n';
    return message;
}

void report_refusal(std::string_view text) {
    report_message(Channel::StandardError, tool_message(text));
}

void report_note(std::string_view text) {
    show_warning(tool_message(text));
}

void report_system_note(std::string_view text) {
    report_warning(std::string("Zelmor: ") + std::string(text));
}

void stop_on_lost_file() {
    std::fputs("Zelmor: another program cut short a file that Zelmor was reading; nothing was "
               "changed\n",
               stderr);
    run_failure_clean_up();
    std::_Exit(static_cast<int>(ExitStatus::Failure));
}

void show_warning(std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void report_message(Channel channel, std::string_view text) {
    std::FILE* stream = channel == Channel::StandardOutput ? stdout : stderr;
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stream);
    stop_program(ExitStatus::Failure);
}

void flush_standard_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        stop_program(ExitStatus::Failure);
}

[[noreturn]] static void report_exhausted_memory() {
    report_refusal("not enough memory; nothing was changed");
}

void report_exhausted_memory_on_allocation() {
    std::set_new_handler(report_exhausted_memory);
}
