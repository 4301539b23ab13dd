// The fitness of an area file from its size.
#include "rules/area_fitness.h"

SizeFitness size_fitness(const AreaKind& kind, uint64_t size) {
    return {size / kind.record_size, static_cast<size_t>(size % kind.record_size)};
}

#if ZELMOR_HOSTED
std::vector<std::string> size_problems(const AreaKind& kind, std::uint64_t size) {
    std::vector<std::string> problems;
    const SizeFitness fitness = size_fitness(kind, size);
    if (fitness.cut_short != 0)
        problems.push_back("ends in " + std::to_string(fitness.cut_short) + " bytes after area " +
                           std::to_string(fitness.count) + ", less than a whole " +
                           std::to_string(kind.record_size) + "-byte record");
    if (fitness.count > most_areas)
        problems.push_back("holds " + std::to_string(fitness.count) + " areas, more than " +
                           std::to_string(most_areas));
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
