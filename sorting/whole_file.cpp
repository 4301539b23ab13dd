// One read into a block taken at the file's size, grown only if the file grows meanwhile.
#include "sorting/whole_file.h"

#include "platform/report.h"

#include <cerrno>
#include <cstdio>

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
