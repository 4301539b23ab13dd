// Sorting a text file's lines in memory. The whole input is held in one block and the lines
// are entries pointing into it, each carrying the start of its line as a number so that most
// comparisons never look at the text; every block is taken so that running out of memory is
// reported, not thrown.
#include "sorting/sort_text_lines.h"

#include "areas/memory_block.h"
#include "platform/report.h"
#include "platform/text_stream.h"
#include "sorting/whole_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace {

constexpr FailureTexts input_texts = {"Error opening sort input", "Error reading sort input"};
constexpr FailureTexts output_texts = {"Error creating sorted list", "Error writing sorted list"};
constexpr int stored_line_end = '\n';
constexpr int stored_string_end = -1;

constexpr std::size_t key_size = 16;

// A line and the first key_size bytes of it as stored (folded, then its line end, then zeros),
// packed so that comparing the two numbers compares those bytes. Unequal keys order their lines
// as the whole lines would; equal keys leave the rest of the lines to compare.
struct LineEntry {
    std::size_t offset;
    std::size_t length;
    std::uint64_t key_start;
    std::uint64_t key_end;
};

} // namespace

// A to Z become a to z; every other byte stays as it is.
constexpr std::array<unsigned char, 256> folded_bytes = [] {
    std::array<unsigned char, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] =
            static_cast<unsigned char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
    return table;
}();

static int folded_byte(char byte) {
    return folded_bytes[static_cast<unsigned char>(byte)];
}

// The byte at a position of the line as stored: its text, its line end, then the string's end.
static int stored_byte(std::string_view line, std::size_t position) {
    if (position < line.size())
        return folded_byte(line[position]);
    return position == line.size() ? stored_line_end : stored_string_end;
}

int compare_text_lines(std::string_view first, std::string_view second) {
    const std::size_t common = std::min(first.size(), second.size());
    std::size_t position = 0;
    while (position < common && folded_byte(first[position]) == folded_byte(second[position]))
        ++position;
    for (;; ++position) {
        const int first_byte = stored_byte(first, position);
        const int second_byte = stored_byte(second, position);
        if (first_byte != second_byte)
            return first_byte < second_byte ? -1 : 1;
        if (first_byte == stored_string_end)
            return 0;
    }
}

static std::uint64_t packed_key_part(std::string_view line, std::size_t start) {
    std::uint64_t part = 0;
    for (std::size_t position = start; position < start + key_size / 2; ++position) {
        const int byte = stored_byte(line, position);
        part = part << 8 | static_cast<std::uint64_t>(byte == stored_string_end ? 0 : byte);
    }
    return part;
}

static LineEntry entry_of(std::string_view content, std::string_view line) {
    return {static_cast<std::size_t>(line.data() - content.data()), line.size(),
            packed_key_part(line, 0), packed_key_part(line, key_size / 2)};
}

static bool split_into_lines(std::string_view content, MemoryBlock<LineEntry>& lines) {
    std::size_t position = 0;
    std::string_view line;
    while (next_text_line(content, position, line)) {
        if (!append_item(lines, entry_of(content, line)))
            return false;
    }
    return true;
}

static bool sorts_before(std::string_view content, const LineEntry& first,
                         const LineEntry& second) {
    if (first.key_start != second.key_start)
        return first.key_start < second.key_start;
    if (first.key_end != second.key_end)
        return first.key_end < second.key_end;
    // Equal keys: both lines reach past the key, or they are the same length and equal.
    const std::size_t rest = std::min(key_size, std::min(first.length, second.length));
    const int order =
        compare_text_lines(content.substr(first.offset + rest, first.length - rest),
                           content.substr(second.offset + rest, second.length - rest));
    // Lines that compare equal stay in input order: their offsets rise with it.
    return order != 0 ? order < 0 : first.offset < second.offset;
}

static void sort_lines(std::string_view content, MemoryBlock<LineEntry>& lines) {
    std::sort(lines.items, lines.items + lines.count,
              [content](const LineEntry& first, const LineEntry& second) {
                  return sorts_before(content, first, second);
              });
}

// The sorted lines laid out with their line ends, the block taken whole before the output is
// created, so that exhausted memory leaves no output behind.
static bool lay_out_lines(std::string_view content, const MemoryBlock<LineEntry>& lines,
                          MemoryBlock<char>& sorted) {
    if (!reserve_items(sorted, content.size() + 2 * lines.count))
        return false;
    for (std::size_t index = 0; index < lines.count; ++index) {
        const LineEntry& line = lines.items[index];
        if (!append_text_line(sorted, content.substr(line.offset, line.length)))
            return false;
    }
    return true;
}

SortStatus sort_text_in_memory(std::string_view content, MemoryBlock<char>& sorted) {
    MemoryBlock<LineEntry> lines;
    const bool enough_memory = split_into_lines(content, lines);
    if (enough_memory)
        sort_lines(content, lines);
    if (!enough_memory || !lay_out_lines(content, lines, sorted)) {
        std::fflush(stdout);
        std::fwrite(out_of_memory_text.data(), 1, out_of_memory_text.size(), stderr);
        return SortStatus::OutOfMemory;
    }
    return SortStatus::Sorted;
}

SortStatus sort_text_lines(std::string_view input_formed_path,
                           std::string_view output_formed_path) {
    MemoryBlock<char> content;
    MemoryBlock<char> sorted;
    if (!read_whole_file(input_formed_path, input_texts, content)) {
        std::fflush(stdout);
        std::fwrite(out_of_memory_text.data(), 1, out_of_memory_text.size(), stderr);
        return SortStatus::OutOfMemory;
    }
    if (sort_text_in_memory(view_of(content), sorted) != SortStatus::Sorted)
        return SortStatus::OutOfMemory;
    write_whole_file(output_formed_path, output_texts, sorted);
    return SortStatus::Sorted;
}
