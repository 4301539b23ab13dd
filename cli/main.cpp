// The entry: reads the command words, prints the banner, checks the words and the range, and
// calls the chosen operation for the chosen area kind. Each operation reports its own failures
// and stops there; reaching the end means the command succeeded.
#include "areas/area_file.h"
#include "areas/list_areas.h"
#include "cli/command_line.h"
#include "cli/usage.h"
#include "moving/move_areas.h"
#include "platform/report.h"
#include "platform/system.h"
#include "sorting/sort_areas.h"

#include <string>

namespace {
constexpr std::string_view usage_hint = "; run Zelmor with no words to see the usage\n";
}

[[noreturn]] static void refuse_word(std::string_view what, std::string_view word) {
    std::string message = "Zelmor: ";
    message += what;
    message += " \"";
    message += word;
    message += '"';
    message += usage_hint;
    report_message(Channel::StandardError, message);
}

static const AreaKind& select_kind(const CommandLine& command) {
    const AreaKind* kind = find_area_kind(command.words[0]);
    if (kind == nullptr)
        refuse_word("unknown area kind", command.words[0]);
    return *kind;
}

static Operation select_operation(const CommandLine& command) {
    if (command.words.size() < 2) {
        const std::string message =
            "Zelmor: AREAS, SORT or MOVE must follow the area kind" + std::string(usage_hint);
        report_message(Channel::StandardError, message);
    }
    const std::optional<Operation> operation = find_operation(command.words[1]);
    if (!operation.has_value())
        refuse_word("unknown operation", command.words[1]);
    return *operation;
}

static AreaRange checked_range(Operation operation, const CommandLine& command) {
    const RangeVerdict verdict = check_range(operation, command.words);
    if (verdict.check == RangeCheck::StopSilently)
        stop_program(ExitStatus::Success);
    if (verdict.check == RangeCheck::Refuse)
        report_message(verdict.channel, verdict.message);
    return verdict.range;
}

int main(int argument_count, char** arguments) {
    prepare_standard_streams();
    report_exhausted_memory_on_allocation();
    const CommandLine command = read_command_line(argument_count, arguments);
    if (command.words.empty()) {
        print_banner(BannerEnd::TwoNewlines);
        print_usage();
        stop_program(ExitStatus::Success);
    }
    print_banner(BannerEnd::OneNewline);
    flush_standard_output();
    const AreaKind& kind = select_kind(command);
    const Operation operation = select_operation(command);
    if (operation == Operation::Areas)
        list_areas(kind);
    const AreaRange range = checked_range(operation, command);
    if (operation == Operation::Sort)
        sort_areas(kind, range.lower, range.upper);
    if (operation == Operation::Move)
        move_areas(kind, range.lower, range.upper, *range.destination);
    stop_program(ExitStatus::Success);
}
