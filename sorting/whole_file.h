// Whole text files in one memory block that can fail without throwing: the sorter's input and
// output, the name list, and the sorted list read back. A file is read or written in one piece,
// since a stdio call per line would cost more than the sort itself.
#pragma once

#include "areas/memory_block.h"
#include "platform/file_handle.h"

#include <string_view>

// Appends the file's bytes to `content`. False when memory ran out; failures to open or read
// are reported with the texts and stop.
[[nodiscard]] bool read_whole_file(std::string_view formed_path, FailureTexts texts,
                                   MemoryBlock<char>& content);

inline std::string_view view_of(const MemoryBlock<char>& content) {
    return {content.items, content.count};
}

// Appends the line and a CR LF line end, growing the block as needed; the line must hold no
// line feed. False when memory ran out.
[[nodiscard]] bool append_text_line(MemoryBlock<char>& content, std::string_view line);

// Writes the block as the whole content of the file; failures are reported and stop.
void write_whole_file(std::string_view formed_path, FailureTexts texts,
                      const MemoryBlock<char>& content);
