// Judging the work file's name by what DOS tells: its attributes, then its size.
#include "dos/engine/work_file_name.h"

#include "dos/engine/area_folder.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_report.h"
#include "rules/area_fitness.h"

// A size with both problems counts as NotWhole, since CutShort is tested first; any other problem
// in the fitness leaves the state Fit.
static WorkState state_of_size(const AreaKind& kind, uint32_t size) {
    const SizeFitness fitness = size_fitness(kind, size);
    if (has_size_problem(fitness, SizeProblem::CutShort))
        return WorkState::NotWhole;
    return has_size_problem(fitness, SizeProblem::TooManyAreas) ? WorkState::TooMany
                                                                : WorkState::Fit;
}

// Written into each of its two callers, so that the part of SORT and MOVE, which has only the
// first, holds no call between them.
[[gnu::always_inline]] static inline void
judge_file_as_work_file(const AreaKind& kind, const char* path, WorkFile& work) {
    uint16_t attributes = 0;
    // An error of any kind returns with `work` untouched, so a fresh WorkFile stays Missing.
    if (dos_get_attributes(path, attributes) != DosError::None)
        return;
    // Set before the file is opened and measured, so that a name that exists but fails at either
    // step ends as NotRegular and not as Missing.
    work.state = WorkState::NotRegular;
    if ((attributes & folder_attribute) != 0) {
        work.state = WorkState::Folder;
        return;
    }
    if (dos_open(path, OpenAccess::Read, OpenSharing::DenyNone, work.file) != DosError::None)
        return;
    // Marked before the size is asked: if that fails, the caller gets NotRegular, count 0 and a
    // handle it still has to close.
    work.open = true;
    uint32_t size = 0;
    if (dos_file_size(work.file, size) != DosError::None)
        return;
    work.state = state_of_size(kind, size);
    // Set for NotWhole and TooMany as well; the division drops a cut-off last record.
    work.count = static_cast<uint32_t>(size / kind.record_size);
}

void judge_work_file(const AreaKind& kind, WorkFile& work) {
    char path[path_room];
    system_file_path(kind.work_file_name, path, sizeof path);
    judge_file_as_work_file(kind, path, work);
}

void judge_work_file_at(const AreaKind& kind, const char* path, WorkFile& work) {
    judge_file_as_work_file(kind, path, work);
}

// Missing and Fit also come out as NotRegular, so a caller must rule them out first, as
// refuse_taken_work_name does.
StateProblem state_problem(WorkState state) {
    switch (state) {
    case WorkState::Folder:
        return StateProblem::Folder;
    case WorkState::NotWhole:
        return StateProblem::NotWhole;
    case WorkState::TooMany:
        return StateProblem::TooMany;
    case WorkState::Missing:
    case WorkState::NotRegular:
    case WorkState::Fit:
        break;
    }
    return StateProblem::NotRegular;
}

void refuse_taken_work_name(const AreaKind& kind) {
    WorkFile work;
    judge_work_file(kind, work);
    if (work.open)
        (void)dos_close(work.file);
    // A Fit file passes because it is taken for a kept state.
    if (work.state == WorkState::Missing || work.state == WorkState::Fit)
        return;
    MessageText message;
    add_written(message, [&](TextWriter& writer) {
        write_state_problem(writer, kind, kind.work_file_name, state_problem(work.state));
        write_text(writer, work_name_kept_words);
        write_text(writer, work_name_taken_refusal_words);
    });
    // Output still buffered goes out ahead of the refusal.
    flush_console(console_output);
    refuse(message.bytes);
}
