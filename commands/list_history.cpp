// HISTORY, made of the same reading as CHECK: the system folder, the area file through trusted
// links only, its size judged before a byte is read, and each state judged as UNDO judges it.
// Nothing is locked or changed: what a stopped run left is told, with what the next run does.
#include "commands/list_history.h"

#include "commands/change_report.h"
#include "platform/report.h"
#include "replacement/kept_states.h"
#include "replacement/undo_file.h"
#include "rules/change_texts.h"
#include "rules/history_texts.h"
#include "rules/shown_text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

// Every line carries what the files hold (names, paths, the index's commands), so the whole
// line is shown by the one rule: the tool's own words pass it unchanged.
static void say(const std::string& line) {
    const std::string shown = shown_text(line);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\n', stdout);
}

static std::string time_text(std::int64_t when) {
    if (when == 0)
        return "unknown";
    const std::time_t time = static_cast<std::time_t>(when);
    const std::tm* local = std::localtime(&time);
    char text[32];
    if (local == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local) == 0)
        return "unknown";
    return text;
}

static std::string padded(std::string text, std::size_t width, bool right) {
    if (text.size() >= width)
        return text;
    const std::string blanks(width - text.size(), ' ');
    return right ? blanks + text : text + blanks;
}

static void list_state(const LookedAtAreaFile& listed, const HistoryPlace& place,
                       std::size_t number, const std::vector<StateRecord>& records) {
    UndoFile state;
    open_state_file(*listed.kind, listed.system_folder, number, listed.identity, state);
    if (state.state == UndoFileState::Missing)
        return;
    const std::string start =
        padded(std::to_string(number), 5, true) + "  " + padded(state.name, 13, false) + " ";
    if (state.state != UndoFileState::Fit) {
        say(start + std::string(not_kept_state_words) +
            undo_file_problem(*listed.kind, state, place.area_file));
        return;
    }
    const StateRecord* record = record_of(records, state.identity);
    say(start + padded(time_text(record != nullptr ? record->put_aside : 0), 19, false) + "  " +
        padded(std::to_string(state.areas.count), 5, true) + "  " +
        padded(std::to_string(count_differing_areas(listed.areas, state.areas)), 6, true) + "  " +
        (record != nullptr ? record->command : std::string("unknown")));
}

void list_history(const AreaKind& kind) {
    LookedAtAreaFile listed;
    look_at_area_file(kind, listed);
    const HistoryPlace place = {&kind, &listed.system_folder,
                                &folder_of_found(listed.found, listed.system_folder),
                                listed.found.name, listed.identity};
    const std::vector<StateRecord> records = read_state_records(place);
    say(std::string(kind.area_file_name) + " holds " + count_of_areas(listed.areas.count) +
        std::string(history_heading_words));
    say(std::string(history_columns_text));
    for (std::size_t number = 1; number <= kept_state_count; ++number)
        list_state(listed, place, number, records);
    for (const std::string& name : undos_left_after_commit(place))
        say("note: " + written_text(name.size(), [&](TextWriter& writer) {
                write_left_after_commit(writer, kind, name);
            }));
    say("zelmor " + std::string(kind.command_name) + std::string(undo_state_step_words));
}
