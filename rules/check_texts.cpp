// Writing CHECK's lines.
#include "rules/check_texts.h"

// Builds each line of CHECK piece by piece from fixed words, the kind's file names and the numbers
// the caller has already found; nothing here reads a file or decides what is wrong. Two helpers
// supply the shared pieces, a count with its noun and the "area N: " prefix of a problem. Most
// functions write a whole line, but a group of repeated names takes several calls: the start, then
// a joint and a number for each area, then the end.
static void write_area_count(TextWriter& writer, uint64_t count) {
    write_number(writer, count);
    write_text(writer, count == 1 ? " area" : " areas");
}

// Only the total goes through the helper that picks "area" or "areas"; the named count is followed
// by fixed words that fit any number.
void write_check_count(TextWriter& writer, const AreaKind& kind, uint64_t count, uint64_t named) {
    write_text(writer, kind.area_file_name);
    write_text(writer, " holds ");
    write_area_count(writer, count);
    write_text(writer, ", ");
    write_number(writer, named);
    write_text(writer, " of them named");
}

// Leaves the line open after the colon, so the caller must go on with the problem itself.
static void write_area_prefix(TextWriter& writer, const AreaKind& kind, uint64_t number) {
    write_text(writer, kind.area_file_name);
    write_text(writer, " area ");
    write_number(writer, number);
    write_text(writer, ": ");
}

void write_overlong_name(TextWriter& writer, const AreaKind& kind, uint64_t number,
                         unsigned length) {
    // The length byte is reported as it was read, beside the kind's record size, so the reader can
    // see that the name cannot fit.
    write_area_prefix(writer, kind, number);
    write_text(writer, "the name length byte, ");
    write_number(writer, length);
    write_text(writer, ", runs past the end of the ");
    write_number(writer, kind.record_size);
    write_text(writer, "-byte record");
}

void write_control_character(TextWriter& writer, const AreaKind& kind, uint64_t number,
                             unsigned code) {
    write_area_prefix(writer, kind, number);
    write_text(writer, "the name holds a control character (code ");
    // The character is given as its code, since written raw it could disturb the line; a tab shows
    // as 9.
    write_number(writer, code);
    write_text(writer, "), which SORT refuses");
}

void write_only_first_checked(TextWriter& writer, const AreaKind& kind) {
    write_text(writer, "only the first ");
    // The number comes from the limit itself, so the line stays true if `most_areas` changes.
    write_number(writer, most_areas);
    write_text(writer, " areas of ");
    write_text(writer, kind.area_file_name);
    write_text(writer, " are checked");
}

void write_repeat_start(TextWriter& writer, const AreaKind& kind) {
    write_text(writer, note_words);
    write_text(writer, kind.area_file_name);
    write_text(writer, " areas ");
}

// For three areas the joints are "", ", " and " and ", giving "2, 5 and 9"; for two they are ""
// and " and ". The index is tested first, so a count of 1 gets no joint either.
TextView repeat_joint(size_t index, size_t count) {
    if (index == 0)
        return "";
    return index + 1 == count ? " and " : ", ";
}

void write_repeat_end(TextWriter& writer, TextView name) {
    write_text(writer, " have the same name, ignoring letter case: \"");
    write_text(writer, name);
    write_text(writer, "\"");
}

// `more` is the number of names beyond those already shown, not the number of areas that bear
// them.
void write_more_repeats(TextWriter& writer, uint64_t more) {
    write_text(writer, "note: and ");
    write_number(writer, more);
    write_text(writer, " more names repeat");
}

void write_state_problem(TextWriter& writer, const AreaKind& kind, TextView name,
                         StateProblem problem) {
    write_text(writer, name);
    // Each case ends the function by returning the void result of its last write. There is no
    // default, so a new problem needs its own case here or the line would stop after the name.
    switch (problem) {
    case StateProblem::NotRegular:
        return write_text(writer, " is not a regular file");
    case StateProblem::Folder:
        return write_text(writer, " is a folder");
    case StateProblem::NotWhole:
        write_text(writer, " is not a whole number of ");
        write_number(writer, kind.record_size);
        return write_text(writer, "-byte records");
    case StateProblem::TooMany:
        write_text(writer, " holds more than ");
        write_number(writer, most_areas);
        return write_text(writer, " areas");
    }
}

void write_no_work_file(TextWriter& writer, const AreaKind& kind) {
    write_text(writer, "note: there is no ");
    write_text(writer, kind.work_file_name);
    write_text(writer, ", so UNDO has nothing to take back");
}

void write_left_by_stopped_run(TextWriter& writer, TextView name) {
    // Filled from a pattern, unlike its neighbours; the single @ takes `name`, so its address
    // serves as the list of texts.
    write_filled(writer,
                 "@ was left by a run of Zelmor that was stopped; the next SORT, MOVE or UNDO "
                 "removes it",
                 &name, nullptr);
}

void write_work_file_same(TextWriter& writer, const AreaKind& kind) {
    write_text(writer, note_words);
    write_text(writer, kind.work_file_name);
    write_text(writer, " holds the same areas as ");
    write_text(writer, kind.area_file_name);
}

// The count is of areas that differ, and the line names the command that would swap the two files'
// contents.
void write_work_file_differs(TextWriter& writer, const AreaKind& kind, uint64_t differing) {
    write_text(writer, note_words);
    write_text(writer, kind.work_file_name);
    write_text(writer, " differs from ");
    write_text(writer, kind.area_file_name);
    write_text(writer, " in ");
    write_area_count(writer, differing);
    write_text(writer, "; zelmor ");
    write_text(writer, kind.command_name);
    write_text(writer, " UNDO would exchange them");
}

void write_changed_after_command(TextWriter& writer, const AreaKind& kind) {
    write_text(writer, kind.area_file_name);
    write_text(writer, " was changed after the command that made ");
    write_text(writer, kind.work_file_name);
}

void write_verdict(TextWriter& writer, const AreaKind& kind, CheckVerdict verdict) {
    if (verdict == CheckVerdict::BothTake) {
        write_text(writer, "SORT and MOVE can take ");
        return write_text(writer, kind.area_file_name);
    }
    if (verdict == CheckVerdict::SortRefuses) {
        write_text(writer, "SORT would refuse ");
        write_text(writer, kind.area_file_name);
        return write_text(writer, "; MOVE can take it");
    }
    // Reached only for BothRefuse, as the two verdicts above have returned; a new verdict would
    // end up here too unless it is tested before.
    write_text(writer, "SORT and MOVE would refuse ");
    write_text(writer, kind.area_file_name);
}
