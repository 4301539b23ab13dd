// One read into a block taken at the file's size, grown only if the file grows meanwhile; one
// write of a block laid out with its line ends.
#include "sorting/whole_file.h"

#include "platform/report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
constexpr std::size_t read_piece_size = 64 * 1024;
}

bool read_whole_file(std::string_view formed_path, FailureTexts texts, MemoryBlock<char>& content) {
    FileHandle input = open_file(formed_path, OpenMode::Read, texts);
    // One byte more than the size, so that the read that finds the end needs no new block.
    if (!reserve_more_items(content, file_size_in_bytes(input) + 1))
        return false;
    for (;;) {
        errno = 0;
        const std::size_t room = content.capacity - content.count;
        const std::size_t got = std::fread(content.items + content.count, 1, room, input.stream);
        content.count += got;
        if (got < room && std::ferror(input.stream) != 0)
            report_error(texts.access_failure);
        if (got < room)
            return true;
        if (!reserve_more_items(content, read_piece_size))
            return false;
    }
}

bool append_text_line(MemoryBlock<char>& content, std::string_view line) {
    if (!reserve_more_items(content, line.size() + 2))
        return false;
    std::memcpy(content.items + content.count, line.data(), line.size());
    content.count += line.size();
    content.items[content.count++] = '\r';
    content.items[content.count++] = '\n';
    return true;
}

void write_whole_file(std::string_view formed_path, FailureTexts texts,
                      const MemoryBlock<char>& content) {
    FileHandle output = open_file(formed_path, OpenMode::Write, texts);
    write_bytes(output, content.items, content.count);
    close_file(output);
}
