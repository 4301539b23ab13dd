// What a new area file changes, in the terms operators and the host's programs know areas by:
// their numbers and names. It is taken from the layout and the old areas before anything is
// written, so that a command that would change nothing writes nothing, a preview can tell what
// the command would do, and a command that did it says so afterwards, with the way back.
#pragma once

#include "rules/area_file.h"
#include "rules/area_layout.h"
#include "rules/basic_types.h"

#if ZELMOR_HOSTED
#include <cstddef>
#include <string>
#include <vector>
#endif

enum class Sameness { Same, Differs };

// A run of area numbers, from 1, both ends included.
struct AreaNumbers {
    size_t first = 0;
    size_t last = 0;
};

// How many overwritten areas, and how many runs of emptied ones, a summary names before it
// only counts the rest: enough to recognise a slip, short enough to read.
constexpr size_t named_in_summary = 5;

// What the walk along the new file finds, in numbers: the summary's counts, and the numbers of
// the first few areas it names.
struct ChangeCounts {
    size_t old_count = 0;
    size_t new_count = 0;
    Sameness sameness = Sameness::Same;
    size_t renumbered = 0;
    size_t overwritten = 0;
    FixedArray<size_t, named_in_summary> first_overwritten{};
    size_t first_overwritten_count = 0;
    size_t emptied = 0;
    FixedArray<AreaNumbers, named_in_summary> first_emptied{};
    size_t first_emptied_count = 0;
};

// A byte an old area each, which the walk reads and marks, in memory the caller gives.
struct ChangeMarks {
    // 1 where the old area is named.
    const unsigned char* named = nullptr;
    // Made 1 where the new file holds the old named area; 0 to begin with.
    unsigned char* placed = nullptr;
    // Made 1 where the old number holds an empty area in the new file; 0 to begin with.
    unsigned char* now_empty = nullptr;
};

// Marks each old area 1 where it is named, 0 where it is empty, in one pass along the file.
void mark_named_areas(const AreaRecords& areas, unsigned char* named);

// Compares the new file the pieces describe with the old areas.
void count_changes(const AreaRecords& areas, LayoutPieces pieces, const ChangeMarks& marks,
                   ChangeCounts& counts);

// How many area numbers hold different records in the two files, a number that only one of
// them has counted too.
size_t count_differing_areas(const AreaRecords& first, const AreaRecords& second);

#if ZELMOR_HOSTED

// An area as the summary names it: its number, from 1, and its name.
struct NamedArea {
    std::size_t number = 0;
    std::string name;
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

std::size_t count_differing_areas(const AreaFileContent& first, const AreaFileContent& second);

// "1 area", "4 areas".
std::string count_of_areas(std::size_t count);

#endif
