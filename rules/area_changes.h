// What a new area file changes, in the terms operators and the host's programs know areas by:
// their numbers and names. It is taken from the layout and the old areas before anything is
// written, so that a command that would change nothing writes nothing, a preview can tell what
// the command would do, and a command that did it says so afterwards, with the way back.
#pragma once

#include "rules/area_layout.h"

#include <cstddef>
#include <string>
#include <vector>

enum class Sameness { Same, Differs };

// An area as the summary names it: its number, from 1, and its name.
struct NamedArea {
    std::size_t number = 0;
    std::string name;
};

// A run of area numbers, from 1, both ends included.
struct AreaNumbers {
    std::size_t first = 0;
    std::size_t last = 0;
};

struct AreaChanges {
    std::size_t old_count = 0;
    std::size_t new_count = 0;
    // Same when the new file would hold exactly the old file's bytes.
    Sameness sameness = Sameness::Same;
    // Named areas whose record stands at another number in the new file.
    std::size_t renumbered = 0;
    // Named areas the new file no longer holds, and the first few of them.
    std::size_t overwritten = 0;
    std::vector<NamedArea> first_overwritten;
    // Numbers whose named area moved to another number and left an empty area behind, and the
    // first few runs of them.
    std::size_t emptied = 0;
    std::vector<AreaNumbers> first_emptied;
};

// Which old areas are named, a byte an area (1 where named), as an operation that looked at
// every name on its way learned it; empty where it did not.
using NamedAreas = std::vector<unsigned char>;

// Compares the new file the layout describes with the old areas; what `known_named` does not
// tell is read from the records.
void describe_changes(const AreaKind& kind, const AreaFileContent& areas,
                      const NamedAreas& known_named, const AreaLayout& layout,
                      AreaChanges& changes);

// How many area numbers hold different records in the two files, a number that only one of
// them has counted too.
std::size_t count_differing_areas(const AreaFileContent& first, const AreaFileContent& second);

// "1 area", "4 areas".
std::string count_of_areas(std::size_t count);
