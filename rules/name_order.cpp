// The order of names.
#include "rules/name_order.h"

namespace {
// Past its line end a stored name has nothing: the end of the string.
constexpr int stored_string_end = -1;
} // namespace

#if ZELMOR_HOSTED
std::string fold_to_lower_case(std::string_view word) {
    std::string folded(word);
    for (char& letter : folded)
        letter = static_cast<char>(fold_letter(static_cast<unsigned char>(letter)));
    return folded;
}
#endif

static int folded_byte(const FoldTable& table, char byte) {
    return table[static_cast<unsigned char>(byte)];
}

// The byte at a position of the name as stored: its text, its line end, then the string's end.
static int stored_byte(const FoldTable& table, TextView line, size_t position) {
    if (position < line.size())
        return folded_byte(table, line[position]);
    return position == line.size() ? stored_line_end : stored_string_end;
}

int compare_folded(const FoldTable& table, TextView first, TextView second) {
    const size_t common = smaller(first.size(), second.size());
    size_t position = 0;
    while (position < common &&
           folded_byte(table, first[position]) == folded_byte(table, second[position]))
        ++position;
    for (;; ++position) {
        const int first_byte = stored_byte(table, first, position);
        const int second_byte = stored_byte(table, second, position);
        if (first_byte != second_byte)
            return first_byte < second_byte ? -1 : 1;
        if (first_byte == stored_string_end)
            return 0;
    }
}
