// The banner, the usage, the refusals of the words and the dispatch to the operation.
#include "dos/commands/front_end.h"

#include "dos/commands/command_parts.h"
#include "dos/commands/command_words.h"
#include "dos/commands/tool_words.h"
#include "dos/engine/stopped_commit.h"
#include "dos/runtime.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_report.h"
#include "platform/dos/program_parts.h"

static ConsoleBuffer& console_of(DosChannel channel) {
    return channel == DosChannel::StandardOutput ? console_output : console_error;
}

// Line feeds in the tool's texts go out as CR LF, as put_text writes them.
static void put_view(ConsoleBuffer& console, TextView text) {
    for (const char letter : text) {
        if (letter == '\n')
            put_bytes(console, "\r", 1);
        put_bytes(console, &letter, 1);
    }
}

[[noreturn]] static void refuse_verbatim(const DosText& text, const DosText& next_step) {
    flush_console(console_output);
    put_view(console_of(text.channel), TextView(text.bytes, text.length));
    flush_console(console_output);
    put_view(console_error, TextView(next_step.bytes, next_step.length));
    flush_console(console_output);
    flush_console(console_error);
    dos_exit(ExitStatus::Failure);
}

static int show_usage(DosOutcome outcome) {
    put_view(console_output, "\n");
    put_view(console_output, usage_text);
    if (outcome == DosOutcome::ShowHelp) {
        put_view(console_output, "\n");
        put_view(console_output, help_text);
    }
    flush_console(console_output);
    return static_cast<int>(ExitStatus::Success);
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

// The words are parsed before the banner is printed, since AREAS - keeps standard output for
// the listing alone; parsing touches nothing. A command of another part goes there before any
// DOS call of the run, so that the part makes every call the run makes, the banner's too.
int run_command_words(const CommandWords& words) {
    static DosCommand command;
    parse_command(words.words, words.count, command);
    if (command.outcome == DosOutcome::Run)
        enter_part(static_cast<uint8_t>(part_of(command.operation)));
    put_view(console_of(command.banner), banner_line);
    flush_console(console_of(command.banner));
    switch (command.outcome) {
    case DosOutcome::ShowUsage:
    case DosOutcome::ShowHelp:
        return show_usage(command.outcome);
    case DosOutcome::ShowVersion:
        return static_cast<int>(ExitStatus::Success);
    case DosOutcome::NothingToDo:
        put_view(console_error, TextView(command.refusal.bytes, command.refusal.length));
        flush_console(console_error);
        return static_cast<int>(ExitStatus::Success);
    case DosOutcome::Refuse:
        refuse_verbatim(command.refusal, command.next_step);
    case DosOutcome::Run:
        break;
    }
    return run_operation(command);
}

int dos_main() {
    static CommandWords words;
    read_command_words(words);
    return run_command_words(words);
}
