// Fuzzes the keyed sort of names: the input's lines, split at line feeds, must come out in the
// order of a stable sort by the folded comparison, every line once.
#include "engine/name_keys.h"
#include "tests/fuzz/fuzz_host.h"
#include "tests/support/area_models.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Numbers count from 0, and the context must be the vector of places; at() throws on a number past
// its end.
TextLine line_in_list(const void* context, std::size_t number) {
    return static_cast<const std::vector<TextLine>*>(context)->at(number);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<TextLine> places;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        // Without a further line feed, find gives npos and the minimum turns it into the end of
        // the input. "a\nb" gives the places {0, 1} and {2, 1}; "a\n" gives one line, with no
        // empty one after it.
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        places.push_back({start, end - start});
        lines.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    // The source only points at the input and the places, so both must stay unchanged while it is
    // in use.
    const LineSource source = {bytes, places.size(), line_in_list, &places};
    LineKeys keys;
    // The sort needs the keys made first; the || stops before it if making them fails.
    if (make_line_keys(source, Blanks::AsBlanks, keys) != SortStatus::Sorted ||
        sort_keyed_lines(source, Blanks::AsBlanks, keys) != SortStatus::Sorted)
        invariant_failed("the sorter sorts");
    std::vector<std::size_t> expected(lines.size());
    std::iota(expected.begin(), expected.end(), std::size_t{0});
    // Line numbers are sorted, not texts, so that two equal lines in swapped order still show as a
    // difference.
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t one, std::size_t other) {
        return line_sort_key(lines[one]) < line_sort_key(lines[other]);
    });
    std::vector<std::size_t> order;
    for (std::size_t index = 0; index < keys.entries.count; ++index)
        order.push_back(keys.entries.items[index].number);
    if (order != expected)
        invariant_failed("the sorted order holds every line once, in stable folded order");
    return 0;
}
