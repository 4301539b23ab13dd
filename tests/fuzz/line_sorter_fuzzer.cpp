// Fuzzes the DOS text line reader and the line sorter together. The input is taken as a text
// file: the reader must give exactly the lines a plain model of the line-end rules gives, and
// the sorter must write those lines, each with CR LF, in the order of a stable sort by the
// folded comparison.
#include "sorting/sort_text_lines.h"
#include "sorting/whole_file.h"
#include "tests/fuzz/fuzz_host.h"
#include "tests/support/area_models.h"

#include <algorithm>
#include <cstdint>

namespace {

// CR LF or a bare LF ends a line, a lone CR is an ordinary character, Ctrl-Z ends the file, and
// a last line without a line end is still a line.
std::vector<std::string> model_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;
    for (const char byte : bytes) {
        if (byte == '\x1A')
            break;
        if (byte != '\n') {
            line.push_back(byte);
            pending = true;
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        line.clear();
        pending = false;
    }
    if (pending)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> read_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t position = 0;
    for (std::string_view line; next_text_line(bytes, position, line);)
        lines.emplace_back(line);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    write_fuzz_file("LINES.TXT", bytes);
    std::vector<std::string> lines = model_lines(bytes);
    if (read_lines(bytes) != lines)
        invariant_failed("the reader gives the lines of the line-end rules");
    if (sort_text_lines(fuzz_file_path("LINES.TXT"), fuzz_file_path("LINES.SRT")) !=
        SortStatus::Sorted)
        invariant_failed("the sorter sorts");
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return line_sort_key(a) < line_sort_key(b);
    });
    std::string expected;
    for (const std::string& line : lines)
        expected += line + "\r\n";
    if (read_fuzz_file("LINES.SRT") != expected)
        invariant_failed("the sorted list holds every line once, in stable folded order");
    return 0;
}
