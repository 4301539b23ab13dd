// HISTORY on DOS, in the host build's columns. Each state is read whole in pieces beside the
// area file, for the areas that differ and for the sum of its bytes that its line in the index
// is found by. Nothing is changed.
#include "dos/commands/history_listing.h"

#include "dos/engine/area_change.h"
#include "dos/engine/area_folder.h"
#include "dos/engine/history_index.h"
#include "dos/engine/state_files.h"
#include "platform/dos/console.h"
#include "rules/history_texts.h"
#include "rules/shown_text.h"

namespace {
// A line of the listing, written into the program's own memory.
struct ListingLine {
    char bytes[path_room + 64] = {};
    TextWriter writer = {bytes, sizeof bytes - 1, 0};
};

enum class Alignment { Left, Right };
} // namespace

static void say(ListingLine& line) {
    line.bytes[line.writer.length] = '\0';
    put_text(console_output, line.bytes);
    put_text(console_output, "\n");
}

// The text in a column of `width` letters; a longer text takes the room it needs.
static void write_padded(TextWriter& writer, TextView text, size_t width, Alignment alignment) {
    const size_t blanks = text.size() < width ? width - text.size() : 0;
    if (alignment == Alignment::Left)
        write_text(writer, text);
    for (size_t blank = 0; blank < blanks; ++blank)
        write_text(writer, " ");
    if (alignment == Alignment::Right)
        write_text(writer, text);
}

static void write_padded_number(TextWriter& writer, uint32_t number, size_t width) {
    char digits[12];
    TextWriter written = {digits, sizeof digits, 0};
    write_number(written, number);
    write_padded(writer, {digits, written.length}, width, Alignment::Right);
}

static void write_put_aside(TextWriter& writer, const StateLine& found, bool is_found) {
    char time[24];
    TextWriter time_writer = {time, sizeof time, 0};
    if (is_found && found.put_aside != 0)
        write_clock_time(time_writer, found.put_aside);
    else
        write_text(time_writer, "unknown");
    write_padded(writer, {time, time_writer.length}, 19, Alignment::Left);
}

// The index's command is the file's, so it is shown by the one rule for outside bytes.
static void write_command(TextWriter& writer, const StateLine& found, bool is_found) {
    if (!is_found)
        return write_text(writer, "unknown");
    char shown[256];
    const size_t length = write_shown_text(found.command.data(), found.command.size(), shown);
    write_text(writer, {shown, length});
}

static void list_fit_state(const AreaKind& kind, const FilePieces& pieces, OpenAreaFile area,
                           const IndexText& index, StateFile& state, ListingLine& line) {
    Comparison comparison;
    compare_area_files(kind, pieces, area, {state.file, state.size}, Summed::Second, comparison);
    uint32_t stamp = 0;
    (void)dos_file_stamp(state.file, stamp);
    (void)dos_close(state.file);
    StateLine identity;
    identity.serial = comparison.second_sum;
    identity.size = state.size;
    identity.modified = stamp;
    StateLine found;
    char command[128];
    const bool is_found =
        find_state_line(index, identity, ContentMatch::Compared, found, command, sizeof command);
    write_put_aside(line.writer, found, is_found);
    write_text(line.writer, "  ");
    write_padded_number(line.writer, state.size / static_cast<uint32_t>(kind.record_size), 5);
    write_text(line.writer, "  ");
    write_padded_number(line.writer, comparison.differing, 6);
    write_text(line.writer, "  ");
    write_command(line.writer, found, is_found);
}

static void list_state(const AreaKind& kind, const FilePieces& pieces, OpenAreaFile area,
                       const IndexText& index, size_t number) {
    static StateFile state;
    open_state_file(kind, number, state);
    if (state.fitness == StateFitness::Missing)
        return;
    ListingLine line;
    write_padded_number(line.writer, static_cast<uint32_t>(number), 5);
    write_text(line.writer, "  ");
    write_padded(line.writer, state.name.text(), 13, Alignment::Left);
    write_text(line.writer, " ");
    if (state.fitness == StateFitness::Fit) {
        list_fit_state(kind, pieces, area, index, state, line);
    } else {
        write_text(line.writer, not_kept_state_words);
        write_state_problem(line.writer, kind, state.name.text(), state.problem);
    }
    say(line);
}

static void say_heading(const AreaKind& kind, uint32_t count) {
    ListingLine line;
    write_text(line.writer, kind.area_file_name);
    write_text(line.writer, " holds ");
    write_number(line.writer, count);
    write_text(line.writer, count == 1 ? " area" : " areas");
    write_text(line.writer, history_heading_words);
    say(line);
    ListingLine columns;
    write_text(columns.writer, history_columns_text);
    say(columns);
}

// HISTORY changes nothing, so it keeps no other program from the area file, as AREAS does.
static void open_for_reading(const AreaKind& kind, DosHandle& file) {
    char path[path_room];
    system_file_path(kind.area_file_name, path, sizeof path);
    const DosError error = dos_open(path, OpenAccess::Read, OpenSharing::DenyNone, file);
    if (error != DosError::None)
        fail_to_open_area_file(kind, error, path);
}

// The area file's whole records are compared, as many as there are area numbers.
void list_history(const AreaKind& kind) {
    OpenAreaFile area;
    open_for_reading(kind, area.file);
    if (const DosError error = dos_file_size(area.file, area.size); error != DosError::None)
        fail_with(kind.read_error_text, error);
    const uint32_t count = smaller<uint32_t>(area.size / static_cast<uint32_t>(kind.record_size),
                                             static_cast<uint32_t>(most_areas));
    area.size = count * static_cast<uint32_t>(kind.record_size);
    FilePieces pieces;
    take_file_pieces(kind, pieces);
    IndexText index;
    read_history_index(kind, index, 0);
    say_heading(kind, count);
    for (size_t number = 1; number <= kept_state_count; ++number)
        list_state(kind, pieces, area, index, number);
    ListingLine last;
    write_text(last.writer, "zelmor ");
    write_text(last.writer, kind.command_name);
    write_text(last.writer, undo_state_step_words);
    say(last);
}
