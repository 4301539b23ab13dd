// The fitness of an area file from its size.
#include "rules/area_fitness.h"

SizeFitness size_fitness(const AreaKind& kind, uint64_t size) {
    return {size / kind.record_size, static_cast<size_t>(size % kind.record_size)};
}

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

#if ZELMOR_HOSTED
std::vector<std::string> size_problems(const AreaKind& kind, std::uint64_t size) {
    std::vector<std::string> problems;
    const SizeFitness fitness = size_fitness(kind, size);
    for (const SizeProblem problem : size_problem_order) {
        if (has_size_problem(fitness, problem))
            problems.push_back(written_text(0, [&](TextWriter& writer) {
                write_size_problem(writer, kind, fitness, problem);
            }));
    }
    return problems;
}

static std::string areas_and_bytes(const AreaKind& kind, std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " area (" : " areas (") +
           std::to_string(count * kind.record_size) + " bytes)";
}

// The file is never cut by the tool: which areas to keep is the operator's to judge.
std::vector<std::string> size_next_steps(const AreaKind& kind, std::uint64_t size) {
    std::vector<std::string> next_steps;
    const std::uint64_t count = size / kind.record_size;
    const std::string kept = areas_and_bytes(kind, smaller<std::uint64_t>(count, most_areas));
    if (size % kind.record_size != 0)
        next_steps.push_back("put back a whole copy of the file, or cut it to its first " + kept);
    if (count > most_areas)
        next_steps.push_back("only " + std::to_string(most_areas) +
                             " areas have numbers; cut the file to its first " + kept);
    return next_steps;
}
#endif
