// The entry: prints the banner, parses the command words and either stops as the parse says or
// calls the one operation they name. Each operation reports its own failures and stops there;
// reaching the end means the command succeeded.
#include "areas/list_areas.h"
#include "cli/command_line.h"
#include "cli/usage.h"
#include "moving/move_areas.h"
#include "platform/report.h"
#include "platform/system.h"
#include "sorting/sort_areas.h"

#include <cstdio>

[[noreturn]] static void stop_without_operation(const ParsedCommand& parsed) {
    if (parsed.outcome == ParseOutcome::Refuse)
        refuse_verbatim(parsed.console.channel, parsed.console.text);
    std::fwrite(parsed.console.text.data(), 1, parsed.console.text.size(), stdout);
    stop_program(ExitStatus::Success);
}

static void run_command(const CommandLine& command) {
    const AreaRange& range = command.range;
    switch (command.operation) {
    case Operation::Areas:
        list_areas(*command.kind);
        if (command.refusal_after_listing.has_value())
            refuse_verbatim(command.refusal_after_listing->channel,
                            command.refusal_after_listing->text);
        return;
    case Operation::Sort:
        sort_areas(*command.kind, range.lower, range.upper);
        return;
    case Operation::Move:
        move_areas(*command.kind, range.lower, range.upper, range.destination.value_or(0));
        return;
    }
}

int main(int argument_count, char** arguments) {
    prepare_standard_streams();
    refuse_for_memory_on_failed_allocation();
    print_banner();
    flush_standard_output();
    const ParsedCommand parsed = parse_command(read_command_line(argument_count, arguments));
    if (parsed.outcome != ParseOutcome::Run)
        stop_without_operation(parsed);
    run_command(parsed.command);
    stop_program(ExitStatus::Success);
}
