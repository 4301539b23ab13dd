// The two ways the tool stops on a problem: a system error report, carrying the description of
// the current error code, and a plain message. Both end the program at once with a failure
// status; nothing is passed back to the caller. Files that a failed run leaves half made are
// removed on the way out by the clean-up their maker registered.
#pragma once

#include "platform/exit_status.h"

#include <string>
#include <string_view>

enum class Channel { StandardOutput, StandardError };

// Ends the program with the given status, after making sure standard output reached its
// destination. Until the command's work is done a failed console write is itself a failure;
// afterwards it is only warned about, since the work stands.
[[noreturn]] void stop_program(ExitStatus status);

// Writes "text: description of the current error code" and a line end on standard error.
[[noreturn]] void report_error(std::string_view text);

// Writes "text: description of the current error code" and a line end on standard error, and
// lets the program go on: for a problem that leaves the command's work done.
void report_warning(std::string_view text);

// Writes the text exactly as given (it carries its own line end) on the chosen channel.
[[noreturn]] void report_message(Channel channel, std::string_view text);

// Writes the text as given on standard error and lets the program go on.
void show_warning(std::string_view text);

// A plain message of the tool's own as it is shown: "Zelmor: ", the text and a line end.
std::string tool_message(std::string_view text);

// Writes the tool's own message on standard error and stops with a failure status.
[[noreturn]] void report_refusal(std::string_view text);

// Writes the tool's own message on standard error and lets the program go on.
void report_note(std::string_view text);

// Writes the tool's own message, a colon and the description of the current error code on
// standard error, and lets the program go on.
void report_system_note(std::string_view text);

// For a fault that another program caused under the tool's feet, taken in a signal handler:
// says so, removes what the run made, and ends the program with a failure status.
[[noreturn]] void stop_on_lost_file();

// Run by every stop with a failure status before the program ends; one at a time, and
// nullptr takes it away.
void set_failure_clean_up(void (*clean_up)());

// Runs the registered clean-up, if any, once: for a stop that bypasses stop_program.
void run_failure_clean_up();

// From here on the command's work is done: no later trouble may turn the run into a failure.
void mark_work_done();

// Sends what standard output holds on its way; if it cannot be written, the run stops here as a
// failure (before any file is touched, when called right after the banner).
void flush_standard_output();

// Makes every failed allocation of the standard library a reported failure of the run, never
// an exception that ends the program abruptly.
void report_exhausted_memory_on_allocation();
