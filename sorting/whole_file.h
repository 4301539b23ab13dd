// Reading a whole file into one memory block that can fail without throwing, for the sorter's
// input and the sorted list read back.
#pragma once

#include "platform/file_handle.h"
#include "sorting/memory_block.h"

#include <string_view>

// Appends the file's bytes to `content`. False when memory ran out; failures to open or read
// are reported with the texts and stop.
[[nodiscard]] bool read_whole_file(std::string_view formed_path, FailureTexts texts,
                                   MemoryBlock<char>& content);

inline std::string_view view_of(const MemoryBlock<char>& content) {
    return {content.items, content.count};
}
