// Stopping the program with a report: system errors on standard error with the error code's
// description, the tool's own messages, and texts on the channel their caller chose.
#include "platform/report.h"

#include "platform/memory_text.h"
#include "platform/system.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {
// Atomic, since a failed allocation may be met on any thread.
std::atomic<bool> work_done{false};
// Whether standard output stands inside a line of progress words; a warning, which may come
// on any thread for memory, ends it.
std::atomic<bool> progress_line_open{false};
} // namespace

void mark_work_done() {
    work_done = true;
}

bool work_is_done() {
    return work_done.load();
}

static bool standard_output_failed() {
    return std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
}

// A reader that went away (`| head -1`) has taken all it wanted, which is no fault of the run:
// the run ends here with no word, as a run that had nothing more to say, leaving no file of its
// own behind; the status it had stays.
static StandardOutputRole output_role = StandardOutputRole::Product;

void set_standard_output_role(StandardOutputRole role) {
    output_role = role;
}

[[noreturn]] static void stop_for_reader_gone(ExitStatus status) {
    if (!work_done)
        remove_names_in_progress();
    std::exit(static_cast<int>(status));
}

void stop_program(ExitStatus status) {
    const bool output_failed = standard_output_failed();
    if (output_failed && standard_output_reader_left())
        stop_for_reader_gone(status);
    if (output_failed) {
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
        remove_names_in_progress();
    std::exit(static_cast<int>(status));
}

std::string tool_message(std::string_view text) {
    std::string message = "Zelmor: ";
    message += text;
    message += '\n';
    return message;
}

// What the command printed so far comes first, as the operator would read it.
static void write_to_standard_error(std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void warn_verbatim(std::string_view text) {
    if (progress_line_open.exchange(false))
        std::fputc('\n', stdout);
    write_to_standard_error(text);
}

// Each step is on its way to the console before the step is made; a console that cannot take
// it stops the run there, before anything is written.
void show_progress(std::string_view words) {
    std::fwrite(words.data(), 1, words.size(), stdout);
    progress_line_open = true;
    flush_standard_output();
}

void end_progress(std::string_view last_words) {
    progress_line_open = false;
    std::fwrite(last_words.data(), 1, last_words.size(), stdout);
    std::fputc('\n', stdout);
}

static std::string with_description(std::string_view text, SystemError cause) {
    std::string line(text);
    line += ": ";
    line += describe_error_code(cause.code);
    line += '\n';
    return line;
}

// A failure follows the progress words where it stops them, as the host's tools printed it.
void fail(std::string_view text, SystemError cause, std::initializer_list<std::string> notes) {
    write_to_standard_error(with_description(text, cause));
    for (const std::string& note : notes)
        write_to_standard_error(tool_message(note));
    stop_program(ExitStatus::Failure);
}

void warn(std::string_view text) {
    warn_verbatim(tool_message(text));
}

void warn(std::string_view text, SystemError cause) {
    warn_verbatim(with_description("Zelmor: " + std::string(text), cause));
}

static void write_on(Channel channel, std::string_view text) {
    std::FILE* stream = channel == Channel::StandardOutput ? stdout : stderr;
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stream);
}

void refuse_verbatim(Channel channel, std::string_view text) {
    write_on(channel, text);
    stop_program(ExitStatus::Failure);
}

void refuse_verbatim(Channel channel, std::string_view text, std::string_view next_step) {
    write_on(channel, text);
    refuse(next_step);
}

void refuse(std::string_view text) {
    refuse_verbatim(Channel::StandardError, tool_message(text));
}

void refuse(std::string_view text, std::string_view next_step) {
    write_on(Channel::StandardError, tool_message(text));
    refuse(next_step);
}

// The texts are whole already and written as they are, since memory is what ran out.
static void write_memory_next_step() {
    std::fputs("Zelmor: ", stderr);
    std::fwrite(memory_next_step.data(), 1, memory_next_step.size(), stderr);
    std::fputc('\n', stderr);
}

void refuse_for_memory() {
    std::fflush(stdout);
    std::fputs("Zelmor: ", stderr);
    std::fputs(memory_refusal_text, stderr);
    std::fputc('\n', stderr);
    write_memory_next_step();
    stop_program(ExitStatus::Failure);
}

void end_memory_report() {
    std::fflush(stdout);
    std::fputc('\n', stderr);
    write_memory_next_step();
    stop_program(ExitStatus::Failure);
}

// Once the commit is made the work stands, and a failure reported then would have the operator
// run the command again (a move would move the block twice): memory that runs out while the
// run tells what it did is warned of, and the run succeeds.
static void report_failed_allocation() {
    if (!work_done)
        refuse_for_memory();
    warn_verbatim("Zelmor: warning: not enough memory to tell what changed; the command was "
                  "done\n");
    stop_program(ExitStatus::Success);
}

void flush_standard_output() {
    if (!standard_output_failed())
        return;
    if (standard_output_reader_left() && output_role == StandardOutputRole::Progress)
        return;
    if (standard_output_reader_left())
        stop_for_reader_gone(ExitStatus::Success);
    stop_program(ExitStatus::Failure);
}

void handle_failed_allocations() {
    std::set_new_handler(report_failed_allocation);
}
