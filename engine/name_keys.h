// The keyed sort of names: lines held in memory put in the order of names, ignoring the case
// of the ASCII letters. It knows nothing of areas.
#pragma once

#include "rules/memory_block.h"
#include "rules/name_order.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class SortStatus : int {
    Sorted = 0,
    // Memory ran out; the report has been written.
    OutOfMemory = 2,
};

// Written to standard error, with no line end, when memory runs out.
inline constexpr std::string_view out_of_memory_text = "Zelmor: Insufficent memory for sort";

// A line of a text held in memory: where it starts and how long it is, without its line end.
struct TextLine {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Lines held in memory: `count` of them, line `number` being where line_at says it lies in
// `content`. A caller whose lines lie at known places (the names in an area file's records)
// need not lay them out in a list first.
struct LineSource {
    std::string_view content;
    std::size_t count = 0;
    TextLine (*line_at)(const void* context, std::size_t number) = nullptr;
    const void* context = nullptr;
};

// Names run to about twenty bytes and often share their first ten or more, so a key holds 24.
inline constexpr std::size_t key_words = 3;

// The first bytes of a line as stored (folded, then its line end, then zeros), packed so that
// comparing the words in turn compares those bytes, and the line's place in the input, which
// also orders lines that compare equal. Unequal keys order their lines as the whole lines
// would; equal keys leave the rest of the lines to compare.
struct LineEntry {
    std::uint64_t key[key_words];
    std::size_t number;
};

// Every line's key, made in one pass over the lines that also looks for control characters.
struct LineKeys {
    MemoryBlock<LineEntry> entries;
    // The first line that holds a byte below 32, or the number of lines where none does.
    std::size_t first_with_control = 0;
};

// How many parts side by side the sorter works on `count` lines in: 1 where threads would not
// pay, for few lines or on a machine that gives the process few processors. Work that follows
// the sort over the same lines may take the same parts.
std::size_t sort_part_count(std::size_t count);

// Makes the keys; on OutOfMemory the report has been written.
SortStatus make_line_keys(const LineSource& lines, Blanks blanks, LineKeys& keys);

// Puts the keyed lines in the sorter's order: the entries, first to last, then name the lines
// in that order by their numbers. On OutOfMemory the report has been written.
SortStatus sort_keyed_lines(const LineSource& lines, Blanks blanks, LineKeys& keys);
