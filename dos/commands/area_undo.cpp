// UNDO n on DOS. The area file and state n are compared in pieces for the summary; then state n
// is copied into the new area file, MESSAGES.ZNW, committed to the disk and closed, the index
// names the content it replaces, and the commit's renames put it in place: state n leaves the
// chain, since it is live now, the states below it move up one, and what UNDO replaced becomes
// state 1, so that UNDO again takes the UNDO back. A file of any size takes a DOS call for
// every 32 KiB it holds, never one per record.
#include "dos/commands/area_undo.h"

#include "dos/engine/area_change.h"
#include "dos/engine/area_commit.h"
#include "dos/engine/history_index.h"
#include "dos/engine/state_files.h"
#include "dos/engine/stopped_commit.h"
#include "platform/dos/dos_report.h"
#include "rules/change_texts.h"
#include "rules/report_texts.h"

[[noreturn]] static void refuse_unfit_state(const AreaKind& kind, const StateFile& state) {
    const bool missing = state.fitness == StateFitness::Missing;
    MessageText problem;
    add_written(problem, [&](TextWriter& writer) {
        if (missing)
            write_missing_state(writer, state.name.text(), state.number);
        else
            write_state_problem(writer, kind, state.name.text(), state.problem);
    });
    add(problem, nothing_changed_words);
    warn(problem.bytes);
    MessageText next_step;
    add_written(next_step, [&](TextWriter& writer) {
        write_unfit_state_next_step(writer, kind, state.number,
                                    missing ? StateRefusal::Missing : StateRefusal::NotAState);
    });
    refuse(next_step.bytes);
}

// The state's copy is written whole before the index names the content it replaces, as the
// host build names it before its commit.
static void put_state_back(const AreaKind& kind, const FilePieces& pieces, OpenAreaFile area,
                           const StateFile& state, uint32_t old_sum) {
    char name[16];
    new_area_file_name(kind, name, sizeof name);
    char new_path[path_room];
    system_file_path(name, new_path, sizeof new_path);
    copy_area_file(kind, pieces, {state.file, state.size}, new_path);
    MessageText command;
    add_written(command, [&](TextWriter& writer) { write_undo_command(writer, state.number); });
    // The pieces have done their work, and the index takes the first.
    record_old_content(
        kind, old_content_line(area.file, old_sum, area.size, {command.bytes, command.length}),
        pieces.first, pieces.size);
    // DOS renames no file that is open where sharing is kept to.
    (void)dos_close(state.file);
    (void)dos_close(area.file);
    commit_written_file(kind, new_path, state.number);
}

static void report_undo(const AreaKind& kind, const StateFile& state, OpenAreaFile area,
                        uint32_t differing, Preview preview) {
    MessageText line;
    add_written(line, [&](TextWriter& writer) {
        write_put_back_line(writer, kind, state.name.text(), state.number, preview, differing);
    });
    warn(line.bytes);
    const uint32_t old_count = area.size / static_cast<uint32_t>(kind.record_size);
    const uint32_t new_count = state.size / static_cast<uint32_t>(kind.record_size);
    if (old_count != new_count) {
        MessageText counts;
        add_written(counts, [&](TextWriter& writer) {
            write_area_count_change(writer, kind, preview, old_count, new_count);
        });
        warn(counts.bytes);
    }
    if (preview == Preview::On)
        return warn(preview_end_text);
    MessageText take_back;
    add_written(take_back, [&](TextWriter& writer) { write_take_back(writer, kind); });
    warn(take_back.bytes);
}

void undo_areas(const AreaKind& kind, size_t number, Preview preview) {
    OpenAreaFile area;
    open_for_change(kind, area.file);
    if (const DosError error = dos_file_size(area.file, area.size); error != DosError::None)
        fail_with(kind.read_error_text, error);
    refuse_unfit_size(kind, area.size);
    static StateFile state;
    open_state_file(kind, number, state);
    if (state.fitness != StateFitness::Fit)
        refuse_unfit_state(kind, state);
    FilePieces pieces;
    take_file_pieces(kind, pieces);
    Comparison comparison;
    // The old content's sum names it in the index, so only a change needs it.
    const Summed summed = preview == Preview::Off ? Summed::First : Summed::Neither;
    compare_area_files(kind, pieces, area, {state.file, state.size}, summed, comparison);
    if (preview == Preview::Off)
        put_state_back(kind, pieces, area, state, comparison.first_sum);
    report_undo(kind, state, area, comparison.differing, preview);
}
