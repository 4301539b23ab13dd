// The entry: parses the command words, prints the banner and either stops as the parse says or
// calls the one operation they name. Each operation reports its own failures and stops there;
// reaching the end means the command succeeded.
#include "cli/command_line.h"
#include "cli/usage.h"
#include "commands/check_areas.h"
#include "commands/list_areas.h"
#include "commands/list_history.h"
#include "commands/move_areas.h"
#include "commands/sort_areas.h"
#include "commands/undo_areas.h"
#include "platform/report.h"
#include "platform/system.h"

#include <cstdio>

[[noreturn]] static void refuse_console(const ConsoleText& refusal) {
    if (refusal.next_step.empty())
        refuse_verbatim(refusal.channel, refusal.text);
    refuse_verbatim(refusal.channel, refusal.text, refusal.next_step);
}

[[noreturn]] static void stop_without_operation(const ParsedCommand& parsed) {
    if (parsed.outcome == ParseOutcome::Refuse)
        refuse_console(parsed.console);
    if (parsed.console.channel == Channel::StandardError)
        warn_verbatim(parsed.console.text);
    else
        std::fwrite(parsed.console.text.data(), 1, parsed.console.text.size(), stdout);
    stop_program(ExitStatus::Success);
}

static ExitStatus run_command(const CommandLine& command) {
    const AreaRange& range = command.range;
    const AreaKind& kind = *command.kind;
    switch (command.operation) {
    case Operation::Areas:
        list_areas(kind, command.listing, command.preview);
        if (command.refusal_after_listing.has_value())
            refuse_console(*command.refusal_after_listing);
        break;
    case Operation::Sort:
        sort_areas(kind, range.lower, range.upper, command.preview);
        break;
    case Operation::Move:
        move_areas(kind, range.lower, range.upper, range.destination.value_or(0), command.preview);
        break;
    case Operation::Check:
        return check_areas(kind);
    case Operation::Undo:
        undo_areas(kind, range.lower, command.preview);
        break;
    case Operation::History:
        list_history(kind);
        break;
    }
    return ExitStatus::Success;
}

static bool changes_files(const ParsedCommand& parsed) {
    const Operation operation = parsed.command.operation;
    return parsed.outcome == ParseOutcome::Run &&
           (operation == Operation::Sort || operation == Operation::Move ||
            operation == Operation::Undo);
}

// The words are parsed before the banner is printed, since AREAS - keeps standard output for
// the listing alone; parsing touches nothing.
int main(int argument_count, char** arguments) {
    prepare_standard_streams();
    handle_failed_allocations();
    const ParsedCommand parsed = parse_command(read_command_words(argument_count, arguments));
    set_standard_output_role(changes_files(parsed) ? StandardOutputRole::Progress
                                                   : StandardOutputRole::Product);
    print_banner(parsed.banner);
    flush_standard_output();
    if (parsed.outcome != ParseOutcome::Run)
        stop_without_operation(parsed);
    stop_program(run_command(parsed.command));
}
