// Sorting a text file's lines in memory. The whole input is held in one block and the lines
// are entries pointing into it; every block is taken so that running out of memory is
// reported, not thrown.
#include "sorting/sort_text_lines.h"

#include "platform/report.h"
#include "platform/text_stream.h"
#include "sorting/memory_block.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

constexpr FailureTexts input_texts = {"Error opening sort input", "Error reading sort input"};
constexpr FailureTexts output_texts = {"Error creating sorted list", "Error writing sorted list"};
constexpr std::size_t read_piece_size = 64 * 1024;
constexpr int stored_line_end = '\n';
constexpr int stored_string_end = -1;

struct LineEntry {
    std::size_t offset;
    std::size_t length;
};

} // namespace

static int folded_byte(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 'A' && value <= 'Z' ? value - 'A' + 'a' : value;
}

// The byte at a position of the line as stored: its text, its line end, then the string's end.
static int stored_byte(std::string_view line, std::size_t position) {
    if (position < line.size())
        return folded_byte(line[position]);
    return position == line.size() ? stored_line_end : stored_string_end;
}

int compare_text_lines(std::string_view first, std::string_view second) {
    for (std::size_t position = 0;; ++position) {
        const int first_byte = stored_byte(first, position);
        const int second_byte = stored_byte(second, position);
        if (first_byte != second_byte)
            return first_byte < second_byte ? -1 : 1;
        if (first_byte == stored_string_end)
            return 0;
    }
}

// False when memory ran out; a read error is reported and stops. The block is taken at the
// file's size at once, and grows only if the file grows while it is read.
static bool read_whole_file(std::string_view formed_path, MemoryBlock<char>& content) {
    FileHandle input = open_file(formed_path, OpenMode::Read, input_texts);
    if (!reserve_items(content, file_size_in_bytes(input) + 1))
        return false;
    for (;;) {
        errno = 0;
        const std::size_t room = content.capacity - content.count;
        const std::size_t got = std::fread(content.items + content.count, 1, room, input.stream);
        content.count += got;
        if (got < room && std::ferror(input.stream) != 0)
            report_error(input_texts.access_failure);
        if (got < room)
            return true;
        if (!reserve_more_items(content, read_piece_size))
            return false;
    }
}

static std::string_view view_of(const MemoryBlock<char>& content) {
    return {content.items, content.count};
}

static bool split_into_lines(std::string_view content, MemoryBlock<LineEntry>& lines) {
    std::size_t position = 0;
    std::string_view line;
    while (next_text_line(content, position, line)) {
        const auto offset = static_cast<std::size_t>(line.data() - content.data());
        if (!append_item(lines, LineEntry{offset, line.size()}))
            return false;
    }
    return true;
}

// Lines that compare equal stay in input order: their offsets into the content rise with it.
static void sort_lines(std::string_view content, MemoryBlock<LineEntry>& lines) {
    std::sort(lines.items, lines.items + lines.count,
              [content](const LineEntry& first, const LineEntry& second) {
                  const int order =
                      compare_text_lines(content.substr(first.offset, first.length),
                                         content.substr(second.offset, second.length));
                  return order != 0 ? order < 0 : first.offset < second.offset;
              });
}

static void write_lines(std::string_view formed_path, std::string_view content,
                        const MemoryBlock<LineEntry>& lines) {
    TextStream output = open_text_stream(formed_path, OpenMode::Write, output_texts);
    for (std::size_t index = 0; index < lines.count; ++index)
        write_text_line(output,
                        content.substr(lines.items[index].offset, lines.items[index].length));
    close_text(output);
}

SortStatus sort_text_lines(std::string_view input_formed_path,
                           std::string_view output_formed_path) {
    MemoryBlock<char> content;
    MemoryBlock<LineEntry> lines;
    if (!read_whole_file(input_formed_path, content) ||
        !split_into_lines(view_of(content), lines)) {
        std::fflush(stdout);
        std::fwrite(out_of_memory_text.data(), 1, out_of_memory_text.size(), stderr);
        return SortStatus::OutOfMemory;
    }
    sort_lines(view_of(content), lines);
    write_lines(output_formed_path, view_of(content), lines);
    return SortStatus::Sorted;
}
