// What every part does with a command to run: the banner, the settling of a stopped commit,
// the operation, and the refusal that follows a listing.
#include "dos/commands/front_end.h"

#include "dos/commands/command_parts.h"
#include "dos/commands/tool_words.h"
#include "dos/engine/stopped_commit.h"
#include "platform/dos/dos_report.h"

ConsoleBuffer& console_of(DosChannel channel) {
    return channel == DosChannel::StandardOutput ? console_output : console_error;
}

// Line feeds in the tool's texts go out as CR LF, as put_text writes them.
void put_view(ConsoleBuffer& console, TextView text) {
    for (const char letter : text) {
        if (letter == '\n')
            put_bytes(console, "\r", 1);
        put_bytes(console, &letter, 1);
    }
}

[[noreturn]] void refuse_verbatim(const DosText& text, const DosText& next_step) {
    flush_console(console_output);
    put_view(console_of(text.channel), TextView(text.bytes, text.length));
    flush_console(console_output);
    put_view(console_error, TextView(next_step.bytes, next_step.length));
    flush_console(console_output);
    flush_console(console_error);
    dos_exit(ExitStatus::Failure);
}

// Every command first settles what a run stopped in its commit left, so that it works on the
// area file as that run left it; CHECK changes nothing, and tells what the next run would do.
static int run_operation(const DosCommand& command) {
    if (command.operation != DosOperation::Check)
        finish_stopped_commit(*command.kind, command.preview);
    run_part_operation(command);
    if (command.refusal_after_listing)
        refuse_verbatim(command.refusal, command.next_step);
    flush_console(console_output);
    flush_console(console_error);
    return static_cast<int>(ExitStatus::Success);
}

void show_banner(DosChannel channel) {
    put_view(console_of(channel), banner_line);
    flush_console(console_of(channel));
}

int run_command(const DosCommand& command) {
    show_banner(command.banner);
    return run_operation(command);
}
