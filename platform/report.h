// The two ways the tool stops on a problem: a system error report, carrying the description of
// the current error code, and a plain message. Both end the program at once with a failure
// status; nothing is passed back to the caller.
#pragma once

#include "platform/exit_status.h"

#include <string_view>

enum class Channel { StandardOutput, StandardError };

// Ends the program with the given status, after making sure standard output reached its
// destination (a failed console write is itself reported as a failure).
[[noreturn]] void stop_program(ExitStatus status);

// Writes "text: description of the current error code" and a line end on standard error.
[[noreturn]] void report_error(std::string_view text);

// Writes "text: description of the current error code" and a line end on standard error, and
// lets the program go on: for a problem that leaves the command's work done.
void report_warning(std::string_view text);

// Writes the text exactly as given (it carries its own line end) on the chosen channel.
[[noreturn]] void report_message(Channel channel, std::string_view text);
