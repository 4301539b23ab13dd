// The entry of ZELMOR.EXE's first part, the one DOS starts: it reads and parses the command
// words, answers the usage, help, version and refusals itself, and hands a command to the part
// that carries it out, already parsed, so that no later part holds the parser.
#include "dos/commands/front_end.h"
#include "dos/commands/handed_command.h"
#include "dos/commands/tool_words.h"
#include "dos/engine/area_folder.h"
#include "dos/runtime.h"
#include "platform/dos/break_handlers.h"
#include "platform/dos/dos_report.h"
#include "platform/dos/program_context.h"

// A part that cannot be read whole from ZELMOR.EXE, or that is not the one this first part was
// built with, is never run: the run stops before any file call of the command.
static void refuse_missing_part(PartEntry entry) {
    switch (entry) {
    case PartEntry::NotEnoughMemory:
        refuse_for_memory();
    case PartEntry::Unreadable:
        refuse("ZELMOR.EXE cannot be read where DOS started it from, and this command needs the "
               "rest of the program from it; nothing was changed");
    case PartEntry::NotThisCopy:
        refuse("ZELMOR.EXE is cut short or is not the copy this run started from: copy the "
               "whole of ZELMOR.EXE again; nothing was changed");
    case PartEntry::FirstRuns:
        break;
    }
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

// The words are parsed before the banner is printed, since AREAS - keeps standard output for
// the listing alone; parsing touches nothing. A command of another part goes there before any
// DOS call of the run, so that the part makes every call the run makes, the banner's too; the
// handlers of Ctrl-C and critical errors are taken only once the part that runs is in place.
static int run_command_words(const CommandWords& words) {
    static DosCommand command;
    parse_command(words.words, words.count, command);
    if (command.outcome == DosOutcome::Run) {
        refuse_missing_part(enter_command_part(command));
        take_break_handlers();
        return run_command(command);
    }
    show_banner(command.banner);
    switch (command.outcome) {
    case DosOutcome::ShowUsage:
    case DosOutcome::ShowHelp:
        return show_usage(command.outcome);
    case DosOutcome::NothingToDo:
        put_view(console_error, TextView(command.refusal.bytes, command.refusal.length));
        flush_console(console_error);
        return static_cast<int>(ExitStatus::Success);
    case DosOutcome::Refuse:
        refuse_verbatim(command.refusal, command.next_step);
    case DosOutcome::ShowVersion:
    case DosOutcome::Run:
        break;
    }
    return static_cast<int>(ExitStatus::Success);
}

int dos_main() {
    static CommandWords words;
    read_command_words(words);
    return run_command_words(words);
}
