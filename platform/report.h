// How the tool speaks of a problem, in few verbs: it fails (a system call went wrong: the
// step, a colon and the system's description of the error), refuses (the tool's own message,
// "Zelmor: " and the text), or warns and goes on (a problem that leaves the command's work
// done). Failing and refusing end the program at once with a failure status; nothing is passed
// back to the caller. Files that a failed run leaves half made are removed on the way out by
// the clean-up their maker registered.
#pragma once

#include "platform/exit_status.h"

#include <initializer_list>
#include <string>
#include <string_view>

enum class Channel { StandardOutput, StandardError };

// Whether a warning ends with the description of the current error code.
enum class Detail { None, SystemError };

// "text: description of the current error code", then each note as a message of the tool's
// own, on standard error; then the program stops with a failure status.
[[noreturn]] void fail(std::string_view text, std::initializer_list<std::string> notes = {});

// "Zelmor: text" on standard error; then the program stops with a failure status.
[[noreturn]] void refuse(std::string_view text);

// The one refusal for memory that ran out, wherever it ran out; after the work is done, a
// warning, and the run succeeds.
[[noreturn]] void refuse_for_memory();

// What the run says, as a refusal, when another program cut short the area file while the run
// still read it.
inline constexpr std::string_view lost_file_text =
    "another program cut short a file that Zelmor was reading; nothing was changed";

// The text exactly as given (it carries its own line end) on the chosen channel; then the
// program stops with a failure status. For the texts that the host's tools always printed.
[[noreturn]] void refuse_verbatim(Channel channel, std::string_view text);

// "Zelmor: text", with the error code's description where asked, on standard error; the
// program goes on.
void warn(std::string_view text, Detail detail = Detail::None);

// The text exactly as given on standard error; the program goes on.
void warn_verbatim(std::string_view text);

// A plain message of the tool's own as it is shown: "Zelmor: ", the text and a line end.
std::string tool_message(std::string_view text);

// Ends the program with the given status, after making sure standard output reached its
// destination. Until the command's work is done a failed console write is itself a failure;
// afterwards it is only warned about, since the work stands.
[[noreturn]] void stop_program(ExitStatus status);

// Run by every stop with a failure status before the program ends; one at a time, and
// nullptr takes it away. It must do only what is safe in a signal handler: a fault taken while
// the run reads a file that another program cut short runs it too.
void set_failure_clean_up(void (*clean_up)());

// Runs the registered clean-up, if any, once: for a stop that bypasses stop_program.
void run_failure_clean_up();

// From here on the command's work is done: no later trouble may turn the run into a failure.
void mark_work_done();

// Sends what standard output holds on its way; if it cannot be written, the run stops here as a
// failure (before any file is touched, when called right after the banner).
void flush_standard_output();

// Makes every failed allocation of the standard library the refusal for memory, never an
// exception that ends the program abruptly.
void refuse_for_memory_on_failed_allocation();
