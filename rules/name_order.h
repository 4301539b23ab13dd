// The one case fold and the order of names, which SORT puts areas in, CHECK judges repeated
// names by, and the command words are matched with. Only the ASCII letters A to Z fold; bytes
// compare unsigned.
#pragma once

#include "rules/basic_types.h"

#if ZELMOR_HOSTED
#include <string>
#endif

// How a blank compares: as itself, or as the underscore that stands for it in a list of names.
enum class Blanks { AsBlanks, AsUnderscores };

// A to Z become a to z; every other byte stays as it is.
constexpr unsigned char fold_letter(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

using FoldTable = FixedArray<unsigned char, 256>;

// The fold of every byte, and where asked a blank becomes the underscore it stands for.
constexpr FoldTable fold_table(Blanks blanks) {
    FoldTable table{};
    for (size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = fold_letter(static_cast<unsigned char>(byte));
    if (blanks == Blanks::AsUnderscores)
        table[' '] = '_';
    return table;
}

inline constexpr FoldTable folded_bytes = fold_table(Blanks::AsBlanks);
inline constexpr FoldTable folded_with_underscores = fold_table(Blanks::AsUnderscores);

constexpr const FoldTable& fold_table_of(Blanks blanks) {
    return blanks == Blanks::AsBlanks ? folded_bytes : folded_with_underscores;
}

// A name stored as a line of the name list ends in a line end, which sorts below every byte
// of a name but the control characters.
inline constexpr int stored_line_end = '\n';

#if ZELMOR_HOSTED
// The word with every letter folded.
std::string fold_to_lower_case(std::string_view word);
#endif

// Compares two names as stored with one line end each: byte by byte, folded as the table says,
// bytes unsigned. So a name sorts before every longer name it begins, and the characters
// between the two letter ranges, '_' among them, sort before letters. Negative, zero or
// positive as the first name sorts before, with or after the second.
int compare_folded(const FoldTable& table, TextView first, TextView second);
