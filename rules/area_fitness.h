// Whether SORT and MOVE can take an area file whole, as far as its size tells: its last record
// must be whole, and it may hold no more areas than there are area numbers.
#pragma once

#include "rules/area_file.h"
#include "rules/basic_types.h"
#include "rules/text_writer.h"

// What a size tells of an area file: its whole records, and the bytes after the last of them.
struct SizeFitness {
    uint64_t count = 0;
    size_t cut_short = 0;
};

SizeFitness size_fitness(const AreaKind& kind, uint64_t size);

// What can keep SORT and MOVE from a file of its size: a last record cut short, more areas than
// there are numbers; told in this order.
enum class SizeProblem { CutShort, TooManyAreas };
inline constexpr SizeProblem size_problem_order[] = {SizeProblem::CutShort,
                                                     SizeProblem::TooManyAreas};

bool has_size_problem(const SizeFitness& fitness, SizeProblem problem);

// "ends in 3 bytes after area 12, less than a whole 100-byte record", "holds 70000 areas, more
// than 65534": what the file's name goes before.
void write_size_problem(TextWriter& writer, const AreaKind& kind, const SizeFitness& fitness,
                        SizeProblem problem);

// The warning AREAS gives of the problem, that SORT and MOVE refuse the file.
void write_size_warning(TextWriter& writer, const AreaKind& kind, const SizeFitness& fitness,
                        SizeProblem problem);

// SORT and MOVE's refusal of such a file: "MESSAGES.RA is not a whole number of 224-byte
// records; nothing was changed".
void write_size_refusal(TextWriter& writer, const AreaKind& kind, SizeProblem problem);

// What to do about the problem, the line after the refusal: the problem with its numbers and
// how to mend it ("MESSAGES.RA ends in 3 bytes after area 12, ...; put back a whole copy of
// the file, or cut it to its first 12 areas (2688 bytes)").
void write_size_next_step(TextWriter& writer, const AreaKind& kind, const SizeFitness& fitness,
                          SizeProblem problem);
