// Text streams with DOS line ends. Writing turns every line end into CR LF. Reading takes CR LF
// or a bare LF as one line end, keeps a lone CR as an ordinary character, and stops at a
// Ctrl-Z byte as at the end of the file.
#pragma once

#include "platform/file_handle.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TextStream {
    FileHandle file;
    std::vector<char> buffer;
    std::size_t position = 0;
    std::size_t filled = 0;
    bool at_end = false;
};

TextStream open_text_stream(std::string_view formed_path, OpenMode mode, FailureTexts texts);

// Reads the next line into `line`, without its line end. A last line that has no line end is
// still a line. False when no line is left; a read error is reported and stops.
bool read_text_line(TextStream& text, std::string& line);

// Writes the text, each '\n' in it as CR LF.
void write_text(TextStream& text, std::string_view content);

// Writes the line and a line end.
void write_text_line(TextStream& text, std::string_view line);

void close_text(TextStream& text);

// The same reading rules for text held whole in memory: takes the next line, without its line
// end, from `content` at `position` and moves `position` past it. False when no line is left.
bool next_text_line(std::string_view content, std::size_t& position, std::string_view& line);
