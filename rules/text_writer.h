// Writing a text into the caller's memory, so that the rules build their texts with numbers
// and typed words without memory of their own; the host build wraps a writer in a string.
#pragma once

#include "rules/basic_types.h"

#if ZELMOR_HOSTED
#include <string>
#endif

// Where a text is written: the caller's bytes, of which the first `length` are written. What
// does not fit is left out, so a writer never writes past `capacity`.
struct TextWriter {
    char* bytes = nullptr;
    size_t capacity = 0;
    size_t length = 0;
};

void write_text(TextWriter& writer, TextView text);
void write_number(TextWriter& writer, uint64_t number);
// The pattern's bytes, each '@' in it standing for the next of `texts` and each '#' for the
// next of `numbers`, in decimal: one call where a call a piece would make the DOS program's code
// large. A pattern holds neither byte for itself.
void write_filled(TextWriter& writer, TextView pattern, const TextView* texts,
                  const size_t* numbers);

// A typed word in double quotes, shown by the one rule for outside bytes, so that it cannot
// act on the console.
void write_quoted(TextWriter& writer, TextView word);

#if ZELMOR_HOSTED
// The host's texts are as long as they need to be: room for the longest fixed words, and for
// the typed words the text quotes.
template <typename Write> std::string written_text(size_t typed_size, Write write) {
    std::string text(typed_size * 2 + 512, '\0');
    TextWriter writer = {.bytes = text.data(), .capacity = text.size(), .length = 0};
    write(writer);
    text.resize(writer.length);
    return text;
}
#endif
