// Reading and writing DOS text files through a buffer of our own, so that line ends and the
// Ctrl-Z end mark follow the same rules on every system.
#include "platform/text_stream.h"

#include "platform/report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {
constexpr std::size_t text_buffer_size = 64 * 1024;
constexpr char end_of_file_mark = 26;
constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';
} // namespace

TextStream open_text_stream(std::string_view formed_path, OpenMode mode, FailureTexts texts) {
    TextStream text;
    text.file = open_file(formed_path, mode, texts);
    if (mode == OpenMode::Read)
        text.buffer.resize(text_buffer_size);
    return text;
}

static bool refill(TextStream& text) {
    if (text.at_end)
        return false;
    errno = 0;
    text.filled = std::fread(text.buffer.data(), 1, text.buffer.size(), text.file.stream);
    text.position = 0;
    if (text.filled > 0)
        return true;
    if (std::ferror(text.file.stream) != 0)
        report_error(text.file.texts.access_failure);
    text.at_end = true;
    return false;
}

// The next byte without taking it; -1 at the end of the file or at the Ctrl-Z mark.
static int peek_byte(TextStream& text) {
    if (text.position == text.filled && !refill(text))
        return -1;
    const char byte = text.buffer[text.position];
    if (byte == end_of_file_mark) {
        text.at_end = true;
        text.position = text.filled;
        return -1;
    }
    return static_cast<unsigned char>(byte);
}

bool read_text_line(TextStream& text, std::string& line) {
    line.clear();
    int byte = peek_byte(text);
    if (byte < 0)
        return false;
    while (byte >= 0) {
        ++text.position;
        if (byte == line_feed)
            return true;
        // A CR ends the line only together with the LF that follows it.
        if (byte == carriage_return && peek_byte(text) == line_feed) {
            ++text.position;
            return true;
        }
        line.push_back(static_cast<char>(byte));
        byte = peek_byte(text);
    }
    return true;
}

void write_text(TextStream& text, std::string_view content) {
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find(line_feed, start);
        if (end == std::string_view::npos) {
            write_bytes(text.file, content.data() + start, content.size() - start);
            return;
        }
        write_bytes(text.file, content.data() + start, end - start);
        write_bytes(text.file, "\r\n", 2);
        start = end + 1;
    }
}

void write_text_line(TextStream& text, std::string_view line) {
    write_text(text, line);
    write_bytes(text.file, "\r\n", 2);
}

void close_text(TextStream& text) {
    close_file(text.file);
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
