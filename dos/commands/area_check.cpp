// CHECK over DOS: the area file (or the new content of a commit that a stopped run left
// whole, which the next run puts in its place) opened so that no other program writes it
// meanwhile, and read in passes of 32 KiB pieces.
#include "dos/commands/area_check.h"

#include "dos/commands/check_repeats.h"
#include "dos/engine/area_folder.h"
#include "dos/engine/stopped_commit.h"
#include "dos/engine/work_file_name.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_report.h"
#include "platform/dos/far_memory.h"
#include "platform/memory_text.h"
#include "rules/area_fitness.h"
#include "rules/area_history.h"
#include "rules/change_texts.h"
#include "rules/check_texts.h"
#include "rules/report_texts.h"
#include "rules/shown_text.h"

namespace {
constexpr uint16_t piece_size = 32 * 1024;
// The longest line but a group of repeated names, which goes out in parts.
constexpr size_t line_room = 320;

enum class Fitness { Fit, Unfit };

// What a run stopped in its commit left beside the area file, as the next run settles it: the
// new file put in place or removed, or the old content alone put back.
enum class StoppedCommit { None, NewFileWhole, NewFilePartial, OldFileAlone };

struct CheckedFile {
    const AreaKind* kind = nullptr;
    DosHandle file = 0;
    uint32_t count = 0;
    uint32_t checked = 0;
    uint32_t named = 0;
    SizeFitness fitness;
    uint16_t piece = 0;
    uint16_t second_piece = 0;
    StoppedCommit stopped = StoppedCommit::None;
    // The old content of a change that stands, which the next run makes the work file.
    bool change_stands = false;
    bool locked = false;
    bool read_only = false;
    char new_name[16] = {};
    char old_name[16] = {};
    char old_path[path_room] = {};
    // The state a stopped UNDO n set aside, which the next run removes or puts back.
    size_t set_aside = 0;
    char set_aside_path[path_room] = {};
    WorkFile work;
    Fitness sort = Fitness::Fit;
    Fitness move = Fitness::Fit;
};

// In the zero data, not on the 8 KiB stack.
CheckedFile checked_file;
} // namespace

// A whole line, shown by the one rule: names and paths come from outside the tool.
static void say(TextView line) {
    char shown[line_room];
    const size_t length = write_shown_text(line.data(), smaller(line.size(), line_room), shown);
    put_bytes(console_output, shown, length);
    put_text(console_output, "\n");
}

template <typename Write> static void say_written(Write write) {
    char line[line_room];
    TextWriter writer = {.bytes = line, .capacity = sizeof line, .length = 0};
    write(writer);
    say(TextView(line, writer.length));
}

static void unfit_for_both(CheckedFile& checked) {
    checked.sort = Fitness::Unfit;
    checked.move = Fitness::Unfit;
}

// A problem that would make SORT and MOVE refuse the file.
template <typename Write> static void say_problem(CheckedFile& checked, Write write) {
    say_written(write);
    unfit_for_both(checked);
}

[[noreturn]] static void fail_read(const AreaKind& kind, DosError error);

// Where DOS cannot tell whether a file of a stopped commit stands, CHECK could only report the
// folder as another instant's, so it fails as the settling would.
static bool name_exists(const AreaKind& kind, const char* path) {
    uint16_t attributes = 0;
    const DosError error = dos_get_attributes(path, attributes);
    if (error != DosError::None && error != DosError::FileNotFound &&
        error != DosError::PathNotFound)
        fail_read(kind, error);
    return error == DosError::None;
}

static void find_set_aside_state(CheckedFile& checked, const char* new_path) {
    for (size_t number = 1; number < kept_state_count; ++number) {
        set_aside_state_path(new_path, number, checked.set_aside_path);
        if (name_exists(*checked.kind, checked.set_aside_path)) {
            checked.set_aside = number;
            return;
        }
    }
}

// The file the next run leaves under the area file's name is the one checked: a new file whole
// where the area file's name is free (beside the area file it is a partial one, which the next
// run removes), or the old content where it alone is left.
static const char* find_checked_file(CheckedFile& checked, const char* new_path,
                                     const char* area_path) {
    const AreaKind& kind = *checked.kind;
    const bool new_there = name_exists(kind, new_path);
    const bool old_there = name_exists(kind, checked.old_path);
    const bool area_there = name_exists(kind, area_path);
    checked.change_stands = old_there && (new_there || area_there);
    if (new_there || old_there)
        find_set_aside_state(checked, new_path);
    if (new_there)
        checked.stopped = area_there ? StoppedCommit::NewFilePartial : StoppedCommit::NewFileWhole;
    if (new_there && !area_there)
        return new_path;
    if (old_there && !new_there && !area_there) {
        checked.stopped = StoppedCommit::OldFileAlone;
        return checked.old_path;
    }
    return area_path;
}

static void open_checked_file(CheckedFile& checked) {
    const AreaKind& kind = *checked.kind;
    new_area_file_name(kind, checked.new_name, sizeof checked.new_name);
    old_area_file_name(kind, checked.old_name, sizeof checked.old_name);
    char new_path[path_room];
    char area_path[path_room];
    system_file_path(checked.new_name, new_path, sizeof new_path);
    system_file_path(checked.old_name, checked.old_path, sizeof checked.old_path);
    system_file_path(kind.area_file_name, area_path, sizeof area_path);
    const char* path = find_checked_file(checked, new_path, area_path);
    DosError error = dos_open(path, OpenAccess::Read, OpenSharing::DenyWrite, checked.file);
    if (error == DosError::SharingViolation) {
        checked.locked = true;
        error = dos_open(path, OpenAccess::Read, OpenSharing::DenyNone, checked.file);
    }
    if (error != DosError::None)
        fail_to_open_area_file(kind, error, path);
    checked.read_only = is_read_only(path);
}

static uint16_t piece_block() {
    uint16_t segment = 0;
    uint16_t largest = 0;
    if (dos_allocate(piece_size / 16, segment, largest) != DosError::None)
        refuse_for_memory();
    return segment;
}

[[noreturn]] static void fail_read(const AreaKind& kind, DosError error) {
    flush_console(console_output);
    fail_with(kind.read_error_text, error);
}

// Fills the piece from the file as far as it goes; fewer bytes only at its end.
static uint16_t read_piece(const AreaKind& kind, DosHandle file, uint16_t segment, uint16_t size) {
    uint16_t filled = 0;
    while (filled < size) {
        uint16_t got = 0;
        if (const DosError error = dos_read_far(file, {segment, filled}, size - filled, got);
            error != DosError::None)
            fail_read(kind, error);
        if (got == 0)
            break;
        filled = static_cast<uint16_t>(filled + got);
    }
    return filled;
}

static void rewind(const AreaKind& kind, DosHandle file) {
    uint32_t position = 0;
    if (const DosError error = dos_seek(file, 0, SeekOrigin::Start, position);
        error != DosError::None)
        fail_read(kind, error);
}

static uint16_t whole_piece(const AreaKind& kind) {
    return static_cast<uint16_t>(piece_size / kind.record_size * kind.record_size);
}

// Each of the first `count` records of the file, as its address in the piece.
template <typename Visit>
static void visit_records(const AreaKind& kind, DosHandle file, uint16_t piece, uint32_t count,
                          Visit visit) {
    rewind(kind, file);
    const uint16_t wanted = whole_piece(kind);
    for (uint32_t index = 0; index < count;) {
        const uint16_t got = read_piece(kind, file, piece, wanted);
        for (uint16_t start = 0; start + kind.record_size <= got && index < count;
             start = static_cast<uint16_t>(start + kind.record_size))
            visit(index++, FarAddress{piece, start});
        if (got < wanted)
            break;
    }
}

// The record's name, copied into `bytes`; its length byte as it stands.
static TextView name_at(const AreaKind& kind, FarAddress record, char* bytes, unsigned& length) {
    length = far_read_byte(far_step(record, name_length_offset));
    const size_t kept = smaller<size_t>(length, kind.record_size - name_offset);
    far_copy_in(bytes, far_step(record, name_offset), static_cast<uint16_t>(kept));
    return {bytes, kept};
}

static void count_named(CheckedFile& checked) {
    const AreaKind& kind = *checked.kind;
    visit_records(kind, checked.file, checked.piece, checked.checked,
                  [&](uint32_t, FarAddress record) {
                      if (far_read_byte(far_step(record, name_length_offset)) != 0)
                          ++checked.named;
                  });
}

// What keeps SORT and MOVE from the file, in the order they meet it: the lock, the read-only
// attribute, what stands at the work file's name, the file's size.
static void check_replacement(CheckedFile& checked) {
    const AreaKind& kind = *checked.kind;
    if (checked.locked)
        say_problem(checked, [&](TextWriter& writer) {
            write_text(writer, kind.area_file_name);
            write_text(writer, " ");
            write_text(writer, locked_problem_text);
            write_text(writer, area_problem_check_words);
        });
    if (checked.read_only)
        say_problem(checked, [&](TextWriter& writer) {
            write_text(writer, kind.area_file_name);
            write_text(writer, " ");
            write_text(writer, read_only_problem_text);
            write_text(writer, area_problem_check_words);
        });
    const WorkState work = checked.work.state;
    if (work != WorkState::Missing && work != WorkState::Fit)
        say_problem(checked, [&](TextWriter& writer) {
            write_state_problem(writer, kind, kind.work_file_name, state_problem(work));
            write_text(writer, work_name_kept_words);
            write_text(writer, work_name_taken_check_words);
        });
    for (const SizeProblem problem : size_problem_order) {
        if (has_size_problem(checked.fitness, problem))
            say_problem(checked, [&](TextWriter& writer) {
                write_text(writer, kind.area_file_name);
                write_text(writer, " ");
                write_size_problem(writer, kind, checked.fitness, problem);
            });
    }
    if (checked.count > most_areas)
        say_written([&](TextWriter& writer) { write_only_first_checked(writer, kind); });
}

// A length byte that claims more than the record holds: the name is cut at the record's end,
// which SORT and MOVE both take. A control character SORT refuses.
static void check_name(CheckedFile& checked, uint32_t index, TextView name, unsigned length) {
    const AreaKind& kind = *checked.kind;
    if (length > kind.record_size - name_offset)
        say_written(
            [&](TextWriter& writer) { write_overlong_name(writer, kind, index + 1, length); });
    for (const char letter : name) {
        const unsigned char code = static_cast<unsigned char>(letter);
        if (code >= 32)
            continue;
        say_written(
            [&](TextWriter& writer) { write_control_character(writer, kind, index + 1, code); });
        checked.sort = Fitness::Unfit;
        return;
    }
}

// The names pass along the file as often as the search for repeats asks; the first pass
// checks each name too.
static void check_names(CheckedFile& checked) {
    const AreaKind& kind = *checked.kind;
    RepeatSearch& search = start_repeat_search(kind, checked.checked, checked.named);
    bool first_pass = true;
    while (next_repeat_pass(search) != RepeatPass::Done) {
        visit_records(kind, checked.file, checked.piece, checked.checked,
                      [&](uint32_t index, FarAddress record) {
                          char bytes[largest_record_size];
                          unsigned length = 0;
                          const TextView name = name_at(kind, record, bytes, length);
                          if (first_pass)
                              check_name(checked, index, name, length);
                          if (length != 0)
                              see_repeat_name(search, index, name);
                      });
        end_repeat_pass(search);
        first_pass = false;
    }
    tell_repeats(search);
}

// "note: MESSAGES.ZNW holds the new content ..., checked here as MESSAGES.RA; the next run ...".
static void note_checked_instead(const CheckedFile& checked, const char* name, TextView content,
                                 TextView next) {
    say_written([&](TextWriter& writer) {
        const TextView texts[] = {name, content, checked.kind->area_file_name, next};
        write_filled(writer,
                     "note: @ holds the @ content of a run stopped in its commit, checked here "
                     "as @; the next run @",
                     texts, nullptr);
    });
}

// The state set aside goes with the change where it stands, and takes back its number where
// the change was not made.
static void note_set_aside_state(const CheckedFile& checked) {
    if (checked.set_aside == 0)
        return;
    say_written([&](TextWriter& writer) {
        write_text(writer, note_words);
        if (checked.change_stands)
            return write_left_by_stopped_run(writer, checked.set_aside_path);
        const ShortName state = state_name(*checked.kind, checked.set_aside);
        const TextView texts[] = {checked.set_aside_path, state.text()};
        write_filled(writer,
                     "@ holds a kept state set aside by a run stopped before its commit; the "
                     "next run puts it back as @",
                     texts, nullptr);
    });
}

static void note_stopped_commit(const CheckedFile& checked) {
    const AreaKind& kind = *checked.kind;
    if (checked.stopped == StoppedCommit::NewFilePartial)
        say_written([&](TextWriter& writer) {
            write_text(writer, note_words);
            write_text(writer, checked.new_name);
            write_text(writer, " was left by a run stopped before its commit; the next run "
                               "removes it");
        });
    if (checked.stopped == StoppedCommit::NewFileWhole)
        note_checked_instead(checked, checked.new_name, "new", "puts it in place");
    if (checked.stopped == StoppedCommit::OldFileAlone)
        note_checked_instead(checked, checked.old_name, "old", "puts it back");
    if (checked.change_stands)
        say_written([&](TextWriter& writer) {
            write_text(writer, note_words);
            write_left_after_commit(writer, kind, checked.old_path);
        });
    note_set_aside_state(checked);
}

static bool same_records(FarAddress first, FarAddress second, size_t size) {
    unsigned char one[largest_record_size];
    unsigned char other[largest_record_size];
    far_copy_in(one, first, static_cast<uint16_t>(size));
    far_copy_in(other, second, static_cast<uint16_t>(size));
    return compare_bytes(one, other, size) == 0;
}

// The two files side by side, a piece of each at a time.
static uint32_t count_differing(const CheckedFile& checked) {
    const AreaKind& kind = *checked.kind;
    const uint32_t common = smaller(checked.checked, checked.work.count);
    uint32_t differing = larger(checked.checked, checked.work.count) - common;
    rewind(kind, checked.work.file);
    visit_records(kind, checked.file, checked.piece, common, [&](uint32_t, FarAddress record) {
        // A new piece of the area file: the same records' piece of the work file.
        if (record.offset == 0)
            (void)read_piece(kind, checked.work.file, checked.second_piece, whole_piece(kind));
        if (!same_records(record, {checked.second_piece, record.offset}, kind.record_size))
            ++differing;
    });
    return differing;
}

static void note_work_file(const CheckedFile& checked) {
    const AreaKind& kind = *checked.kind;
    const WorkState state = checked.work.state;
    if (state == WorkState::Missing)
        return say_written([&](TextWriter& writer) { write_no_work_file(writer, kind); });
    if (state != WorkState::Fit) {
        const StateProblem problem =
            state == WorkState::Folder ? StateProblem::NotRegular : state_problem(state);
        return say_written([&](TextWriter& writer) {
            write_text(writer, undo_would_refuse_words);
            write_state_problem(writer, kind, kind.work_file_name, problem);
        });
    }
    const uint32_t differing = count_differing(checked);
    say_written([&](TextWriter& writer) {
        if (differing == 0)
            write_work_file_same(writer, kind);
        else
            write_work_file_differs(writer, kind, differing);
    });
}

void check_areas(const AreaKind& kind) {
    CheckedFile& checked = checked_file;
    checked.kind = &kind;
    open_checked_file(checked);
    uint32_t size = 0;
    if (const DosError error = dos_file_size(checked.file, size); error != DosError::None)
        fail_read(kind, error);
    checked.fitness = size_fitness(kind, size);
    checked.count = static_cast<uint32_t>(checked.fitness.count);
    checked.checked = smaller<uint32_t>(checked.count, most_areas);
    checked.piece = piece_block();
    checked.second_piece = piece_block();
    // Where the change stands the next run makes its old content the work file, each kept
    // state moving up one, so that is what UNDO would put back.
    if (checked.change_stands)
        judge_work_file_at(kind, checked.old_path, checked.work);
    else
        judge_work_file(kind, checked.work);
    count_named(checked);
    say_written(
        [&](TextWriter& writer) { write_check_count(writer, kind, checked.count, checked.named); });
    check_replacement(checked);
    check_names(checked);
    note_stopped_commit(checked);
    note_work_file(checked);
    const CheckVerdict verdict = checked.move == Fitness::Unfit   ? CheckVerdict::BothRefuse
                                 : checked.sort == Fitness::Unfit ? CheckVerdict::SortRefuses
                                                                  : CheckVerdict::BothTake;
    say_written([&](TextWriter& writer) { write_verdict(writer, kind, verdict); });
    (void)dos_close(checked.file);
    if (checked.work.open)
        (void)dos_close(checked.work.file);
    flush_console(console_output);
    flush_console(console_error);
    dos_exit(verdict == CheckVerdict::BothTake ? ExitStatus::Success : ExitStatus::Failure);
}
