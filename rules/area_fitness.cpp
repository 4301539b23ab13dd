// The fitness of an area file from its size.
#include "rules/area_fitness.h"

#include "rules/report_texts.h"

// Splits an area file's size into whole records and left-over bytes, and puts the problems that
// follow from those two numbers into words. has_size_problem does the judging; the writers take
// the problem they are given as true and do not test it again. The warning and the next step share
// write_size_problem, so both tell the same numbers. With 224-byte records, 2691 bytes give a
// count of 12 and a cut_short of 3.
SizeFitness size_fitness(const AreaKind& kind, uint64_t size) {
    // The remainder is smaller than a record, so it fits size_t even where that is narrower than
    // the 64-bit size.
    return {size / kind.record_size, static_cast<size_t>(size % kind.record_size)};
}

// Both problems can hold for one file, so each is asked on its own. An empty file has neither, and
// exactly most_areas records still pass.
bool has_size_problem(const SizeFitness& fitness, SizeProblem problem) {
    if (problem == SizeProblem::CutShort)
        return fitness.cut_short != 0;
    return fitness.count > most_areas;
}

void write_size_problem(TextWriter& writer, const AreaKind& kind, const SizeFitness& fitness,
                        SizeProblem problem) {
    if (problem == SizeProblem::TooManyAreas) {
        write_text(writer, "holds ");
        write_number(writer, fitness.count);
        write_text(writer, " areas, more than ");
        write_number(writer, most_areas);
        return;
    }
    write_text(writer, "ends in ");
    write_number(writer, fitness.cut_short);
    write_text(writer, " bytes after area ");
    write_number(writer, fitness.count);
    write_text(writer, ", less than a whole ");
    write_number(writer, kind.record_size);
    write_text(writer, "-byte record");
}

void write_size_warning(TextWriter& writer, const AreaKind& kind, const SizeFitness& fitness,
                        SizeProblem problem) {
    write_text(writer, "warning: ");
    write_text(writer, kind.area_file_name);
    write_text(writer, " ");
    write_size_problem(writer, kind, fitness, problem);
    write_text(writer, "; SORT and MOVE refuse such a file");
}

// Takes no fitness, so the refusal gives only the limits; the file's own numbers come in
// write_size_next_step.
void write_size_refusal(TextWriter& writer, const AreaKind& kind, SizeProblem problem) {
    write_text(writer, kind.area_file_name);
    if (problem == SizeProblem::CutShort) {
        write_text(writer, " is not a whole number of ");
        write_number(writer, kind.record_size);
        write_text(writer, "-byte records");
    } else {
        write_text(writer, " holds more than ");
        write_number(writer, most_areas);
        write_text(writer, " areas");
    }
    write_text(writer, nothing_changed_words);
}

// "12 areas (2688 bytes)": what is left of a file cut to its whole, numbered records.
static void write_areas_and_bytes(TextWriter& writer, const AreaKind& kind, uint64_t count) {
    write_number(writer, count);
    write_text(writer, count == 1 ? " area (" : " areas (");
    write_number(writer, count * kind.record_size);
    write_text(writer, " bytes)");
}

// The file is never cut by the tool: which areas to keep is the operator's to judge.
void write_size_next_step(TextWriter& writer, const AreaKind& kind, const SizeFitness& fitness,
                          SizeProblem problem) {
    write_text(writer, kind.area_file_name);
    write_text(writer, " ");
    write_size_problem(writer, kind, fitness, problem);
    if (problem == SizeProblem::CutShort) {
        write_text(writer, "; put back a whole copy of the file, or cut it to its first ");
    } else {
        write_text(writer, "; only ");
        write_number(writer, most_areas);
        write_text(writer, " areas have numbers; cut the file to its first ");
    }
    // The smaller number mends both problems with one cut: 70000 records and 3 stray bytes lead to
    // the first 65534 areas, and the stray bytes go with the rest.
    write_areas_and_bytes(writer, kind, smaller<uint64_t>(fitness.count, most_areas));
}
