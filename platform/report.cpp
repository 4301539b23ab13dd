// Stopping the program with a report: system errors on standard error with the error code's
// description, plain messages on the channel their caller chose.
#include "platform/report.h"

#include "platform/system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

void stop_program(ExitStatus status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        // The console lost part of what we said; no success may be claimed after that.
        std::fputs("Zelmor: error writing standard output\n", stderr);
        std::exit(static_cast<int>(ExitStatus::Failure));
    }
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

void report_message(Channel channel, std::string_view text) {
    std::FILE* stream = channel == Channel::StandardOutput ? stdout : stderr;
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stream);
    stop_program(ExitStatus::Failure);
}
