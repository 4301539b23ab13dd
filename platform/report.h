// How the tool speaks of a problem, in few verbs called where the problem is met: it refuses
// (the tool's own message: "Zelmor: " and the text; nothing was changed), fails (an operation
// went wrong: the step, a colon and the system's description of the cause the failing call
// gave), or warns and goes on. Refusing and failing end the program at once with the failure
// status, after removing the names in progress (system.h); nothing is passed back to the caller.
#pragma once

#include "platform/exit_status.h"
#include "platform/memory_text.h"
#include "platform/system_error.h"

#include <initializer_list>
#include <string>
#include <string_view>

enum class Channel { StandardOutput, StandardError };

// "Zelmor: text" on standard error; then the program stops with the failure status.
[[noreturn]] void refuse(std::string_view text);

// As refuse, with what to do about it on a line of its own after the text.
[[noreturn]] void refuse(std::string_view text, std::string_view next_step);

// The text exactly as given (it carries its own line end) on the chosen channel; then the
// program stops with the failure status. For the texts that the host's tools always printed.
[[noreturn]] void refuse_verbatim(Channel channel, std::string_view text);

// As refuse_verbatim, then what happened and what to do, as a message of the tool's own on
// standard error: the host's texts stay as they were, and the operator still learns the way on.
[[noreturn]] void refuse_verbatim(Channel channel, std::string_view text,
                                  std::string_view next_step);

// The refusal for memory that ran out before the commit: "Zelmor: not enough memory; nothing was
// changed" and what to do, and the failure status.
[[noreturn]] void refuse_for_memory();

// Where a report that memory ran out was written without its line end: ends the line, tells
// what to do, and stops with the failure status.
[[noreturn]] void end_memory_report();

// What to do when memory ran out, the line after every report of it.
inline constexpr std::string_view memory_next_step = memory_next_step_text;

// What the run says, as a refusal, when another program cut short the area file while the run
// still read it.
inline constexpr std::string_view lost_file_after_work_text =
    "warning: another program cut short a file that Zelmor was reading; the command was done";
inline constexpr std::string_view lost_file_text =
    "another program cut short a file that Zelmor was reading; nothing was changed";
inline constexpr std::string_view lost_file_next_step =
    "run the command again when the host is not writing its configuration";

// "text: description of the cause", then each note as a message of the tool's own, on standard
// error; then the program stops with the failure status.
[[noreturn]] void fail(std::string_view text, SystemError cause,
                       std::initializer_list<std::string> notes = {});

// "Zelmor: text" on standard error; the program goes on.
void warn(std::string_view text);

// "Zelmor: text: description of the cause" on standard error; the program goes on.
void warn(std::string_view text, SystemError cause);

// The text exactly as given on standard error; the program goes on. A progress line left open
// on standard output is ended first, so that the warning starts a line of its own.
void warn_verbatim(std::string_view text);

// Progress words on standard output, with no line end, so that a command's steps stand on one
// line as they are made ("Reading MESSAGES.RA...Sorting MESSAGES.RA..."); the last words end
// the line. After a warning the words go on at the start of a line of their own.
void show_progress(std::string_view words);
void end_progress(std::string_view last_words);

// A plain message of the tool's own as it is shown: "Zelmor: ", the text and a line end.
std::string tool_message(std::string_view text);

// Ends the program with the given status, after making sure standard output reached its
// destination. Until the command's work is done a failed console write is itself a failure;
// afterwards it is only warned about, since the work stands. A reader that went away is neither:
// the status stays, with no message.
[[noreturn]] void stop_program(ExitStatus status);

// From here on the command's work is done: no later trouble may turn the run into a failure.
void mark_work_done();

// Whether the command's work is done; safe in a signal handler.
bool work_is_done();

// What standard output carries: the command's product (a listing, HISTORY, CHECK's verdict),
// which a reader that leaves has no more use for, so the run ends there; or the progress of a
// change, which goes on without its reader, since a change stopped by a closed pipe would end
// with status 0 and nothing done (`zelmor MESSAGES SORT ALL | head -1`).
enum class StandardOutputRole { Product, Progress };

void set_standard_output_role(StandardOutputRole role);

// Sends what standard output holds on its way; if it cannot be written, the run stops here as a
// failure (before any file is touched, when called right after the banner). A reader that went
// away is no failure: the run stops here all the same, with no message and the success status,
// and removes the names in progress.
void flush_standard_output();

// Makes every failed allocation of the standard library a report rather than an exception that
// ends the program abruptly: before the work is done, the refusal for memory; after it, a
// warning that the command was done, and the run succeeds.
void handle_failed_allocations();
