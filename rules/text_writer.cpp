// Writing words, numbers and quoted typed words into the caller's memory, never past its end.
#include "rules/text_writer.h"

#include "rules/shown_text.h"

void write_text(TextWriter& writer, TextView text) {
    for (size_t index = 0; index < text.size() && writer.length < writer.capacity; ++index)
        writer.bytes[writer.length++] = text[index];
}

void write_number(TextWriter& writer, uint64_t number) {
    char digits[20];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0)
        write_text(writer, TextView(&digits[--count], 1));
}

void write_filled(TextWriter& writer, TextView pattern, const TextView* texts,
                  const size_t* numbers) {
    for (const char letter : pattern) {
        if (letter == '@')
            write_text(writer, *texts++);
        else if (letter == '#')
            write_number(writer, *numbers++);
        else
            write_text(writer, TextView(&letter, 1));
    }
}

// The word is copied in place first and shown there, since a shown text is never longer.
void write_quoted(TextWriter& writer, TextView word) {
    write_text(writer, "\"");
    const size_t start = writer.length;
    write_text(writer, word);
    writer.length =
        start + write_shown_text(writer.bytes + start, writer.length - start, writer.bytes + start);
    write_text(writer, "\"");
}
