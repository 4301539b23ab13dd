// Whole DOS text files in one memory block that can fail without throwing: the line sorter's
// input and output. A file is read or written in one piece, since a call per line would cost
// more than the sort itself; the output is made beside its name and renamed over it whole.
#pragma once

#include "areas/memory_block.h"

#include <cstddef>
#include <string_view>

// The report texts of one file: for a failed open, and for any later failure to read or write.
struct TextFileTexts {
    std::string_view open_failure;
    std::string_view access_failure;
};

// Appends the file's bytes to `content`. False when memory ran out; failures to open or read
// are reported with the texts and stop.
[[nodiscard]] bool read_whole_file(std::string_view formed_path, TextFileTexts texts,
                                   MemoryBlock<char>& content);

inline std::string_view view_of(const MemoryBlock<char>& content) {
    return {content.items, content.count};
}

// Takes the next line of a DOS text, without its line end, from `content` at `position` and
// moves `position` past it; false when no line is left. CR LF or a bare LF ends a line, a lone
// CR is an ordinary character, a Ctrl-Z byte ends the text, and a last line without a line end
// is still a line.
bool next_text_line(std::string_view content, std::size_t& position, std::string_view& line);

// Appends the line and a CR LF line end, growing the block as needed; the line must hold no
// line feed. False when memory ran out.
[[nodiscard]] bool append_text_line(MemoryBlock<char>& content, std::string_view line);

// Writes the block as the whole content of the file, which is created or replaced; failures
// are reported and stop.
void write_whole_file(std::string_view formed_path, TextFileTexts texts,
                      const MemoryBlock<char>& content);
