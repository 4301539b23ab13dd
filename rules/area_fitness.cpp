// The fitness of an area file from its size.
#include "rules/area_fitness.h"

std::vector<std::string> size_problems(const AreaKind& kind, std::uint64_t size) {
    std::vector<std::string> problems;
    const std::uint64_t count = size / kind.record_size;
    if (size % kind.record_size != 0)
        problems.push_back("ends in " + std::to_string(size % kind.record_size) +
                           " bytes after area " + std::to_string(count) + ", less than a whole " +
                           std::to_string(kind.record_size) + "-byte record");
    if (count > most_areas)
        problems.push_back("holds " + std::to_string(count) + " areas, more than " +
                           std::to_string(most_areas));
    return problems;
}
