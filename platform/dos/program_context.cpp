// Reading the PSP and the environment block. The environment lies in a segment of its own, so
// it is read through the far memory helpers, a byte at a time: it is read once, and short.
#include "platform/dos/program_context.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/far_memory.h"

constexpr uint16_t tail_offset = 0x80;
constexpr uint16_t environment_pointer_offset = 0x2C;
// DOS keeps the environment under 32 KiB.
constexpr uint16_t environment_limit = 0x8000;

static bool is_blank(unsigned char letter) {
    return letter == ' ' || letter == '\t';
}

namespace {
struct Splitter {
    const unsigned char* tail;
    size_t length;
    size_t at = 0;
};
} // namespace

// Copies one word from the tail into `out`; tells how many bytes it wrote, its zero not counted.
static size_t copy_word(Splitter& splitter, char* out) {
    bool quoted = false;
    size_t written = 0;
    for (; splitter.at < splitter.length; ++splitter.at) {
        const unsigned char letter = splitter.tail[splitter.at];
        if (letter == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && is_blank(letter))
            break;
        out[written++] = static_cast<char>(letter);
    }
    out[written] = '\0';
    return written;
}

void split_command_tail(const unsigned char* tail, CommandWords& words) {
    Splitter splitter = {tail + 1, tail[0]};
    // The count leaves out the CR that ends the tail; a longer count is none of DOS's.
    if (splitter.length > 126)
        splitter.length = 126;
    words.count = 0;
    size_t used = 0;
    for (;;) {
        while (splitter.at < splitter.length && is_blank(splitter.tail[splitter.at]))
            ++splitter.at;
        if (splitter.at >= splitter.length || words.count == most_command_words)
            return;
        words.words[words.count++] = words.text + used;
        used += copy_word(splitter, words.text + used) + 1;
    }
}

void read_command_words(CommandWords& words) {
    unsigned char tail[128];
    far_copy_in(tail, {own_segment(), tail_offset}, sizeof tail);
    split_command_tail(tail, words);
}

uint16_t environment_segment() {
    uint16_t segment = 0;
    far_copy_in(&segment, {own_segment(), environment_pointer_offset}, sizeof segment);
    return segment;
}

// Copies the string ended by a zero byte at `offset` of the environment into `out`, and tells
// where the next one starts.
static Lookup copy_string(uint16_t& offset, char* out, size_t room) {
    const uint16_t segment = environment_segment();
    size_t written = 0;
    Lookup lookup = Lookup::Found;
    for (; offset < environment_limit; ++offset) {
        const char letter = static_cast<char>(far_read_byte({segment, offset}));
        if (letter == '\0')
            break;
        if (written + 1 < room)
            out[written++] = letter;
        else
            lookup = Lookup::TooLong;
    }
    ++offset;
    if (room > 0)
        out[written] = '\0';
    return lookup;
}

// Whether the environment string at `offset` is "name=...", and if so where its value starts.
static bool names(uint16_t segment, uint16_t offset, const char* name, uint16_t& value) {
    for (; *name != '\0'; ++name, ++offset) {
        if (offset >= environment_limit)
            return false;
        if (static_cast<char>(far_read_byte({segment, offset})) != *name)
            return false;
    }
    value = static_cast<uint16_t>(offset + 1);
    return static_cast<char>(far_read_byte({segment, offset})) == '=';
}

// Where the string after `offset` starts.
static uint16_t skip_string(uint16_t segment, uint16_t offset) {
    while (offset < environment_limit && far_read_byte({segment, offset}) != 0)
        ++offset;
    return static_cast<uint16_t>(offset + 1);
}

Lookup find_environment(const char* name, char* value, size_t room) {
    const uint16_t segment = environment_segment();
    uint16_t offset = 0;
    while (offset < environment_limit && far_read_byte({segment, offset}) != 0) {
        uint16_t start = 0;
        if (names(segment, offset, name, start))
            return copy_string(start, value, room);
        offset = skip_string(segment, offset);
    }
    return Lookup::Missing;
}

Lookup program_path(char* path, size_t room) {
    const uint16_t segment = environment_segment();
    uint16_t offset = 0;
    while (offset < environment_limit && far_read_byte({segment, offset}) != 0)
        offset = skip_string(segment, offset);
    // The empty string that ends the environment, then a count of the strings that follow.
    // An empty environment is ended by two zero bytes as well.
    if (offset == 0)
        offset = 1;
    offset = static_cast<uint16_t>(offset + 1 + 2);
    if (offset >= environment_limit)
        return Lookup::Missing;
    return copy_string(offset, path, room);
}
