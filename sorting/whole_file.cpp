// One read into a block taken at the file's size, grown only if the file grows meanwhile; the
// DOS line rules over text held in memory; one write of a block laid out with its line ends.
#include "sorting/whole_file.h"

#include "areas/file_in_progress.h"
#include "platform/report.h"
#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {
constexpr std::size_t read_piece_size = 64 * 1024;
constexpr char end_of_file_mark = 26;
constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';
} // namespace

bool read_whole_file(std::string_view formed_path, TextFileTexts texts,
                     MemoryBlock<char>& content) {
    const std::string path = native_path(formed_path);
    SystemFolder folder;
    SystemFile input;
    FileIdentity identity;
    errno = 0;
    if (!open_folder(folder_of(path), folder) || !open_for_reading(folder, name_of(path), input))
        fail(texts.open_failure);
    if (!identify_file(input, identity))
        fail(texts.access_failure);
    // One byte more than the size, so that the read that finds the end needs no new block.
    if (!reserve_more_items(content, static_cast<std::size_t>(identity.size) + 1))
        return false;
    for (;;) {
        const std::size_t room = content.capacity - content.count;
        std::size_t got = 0;
        errno = 0;
        if (!read_some(input, content.items + content.count, room, got))
            fail(texts.access_failure);
        content.count += got;
        if (got == 0)
            return true;
        if (content.count == content.capacity && !reserve_more_items(content, read_piece_size))
            return false;
    }
}

bool next_text_line(std::string_view content, std::size_t& position, std::string_view& line) {
    if (position >= content.size())
        return false;
    const std::size_t start = position;
    const std::size_t feed = std::min(content.find(line_feed, start), content.size());
    const std::size_t mark = content.substr(0, feed).find(end_of_file_mark, start);
    if (mark != std::string_view::npos) {
        // The mark ends the file; what stands before it on its line is the last line.
        position = content.size();
        line = content.substr(start, mark - start);
        return mark > start;
    }
    std::size_t length = feed - start;
    // A CR ends the line only together with the LF that follows it.
    if (feed < content.size() && length > 0 && content[feed - 1] == carriage_return)
        --length;
    line = content.substr(start, length);
    position = std::min(feed + 1, content.size());
    return true;
}

bool append_text_line(MemoryBlock<char>& content, std::string_view line) {
    if (!reserve_more_items(content, line.size() + 2))
        return false;
    std::memcpy(content.items + content.count, line.data(), line.size());
    content.count += line.size();
    content.items[content.count++] = carriage_return;
    content.items[content.count++] = line_feed;
    return true;
}

void write_whole_file(std::string_view formed_path, TextFileTexts texts,
                      const MemoryBlock<char>& content) {
    const std::string path = native_path(formed_path);
    SystemFolder folder;
    errno = 0;
    if (!open_folder(folder_of(path), folder))
        fail(texts.open_failure);
    FileInProgress output;
    start_file(folder, name_of(path), texts.open_failure, texts.access_failure, output);
    write_to_file(output, content.items, content.count);
    errno = 0;
    if (!give_usual_mode(output.file))
        fail(texts.access_failure);
    finish_file(output, texts.open_failure);
}
