// The one rule for showing outside bytes to a person. A byte below 32 and 127 are the C0
// controls and DEL; 0x80 to 0x9F are the C1 controls, which a terminal reading eight-bit bytes
// acts on raw and one reading UTF-8 acts on as C2 80 to C2 9F. Anything that is not a whole,
// shortest-form UTF-8 character is shown too, byte by byte, since a terminal may join a cut
// sequence with what follows or read an over-long form as the control it spells. The DOS
// console knows no C1 controls and no UTF-8: it draws every byte from 80h up as its code page's
// character.
#include "rules/shown_text.h"

namespace {
constexpr char shown_instead = '?';

// The length of the UTF-8 character a lead byte opens, 0 where the byte opens none, and the
// range its second byte must lie in so that the form is the shortest and no surrogate.
struct LeadByte {
    size_t length;
    unsigned char second_low;
    unsigned char second_high;
};

LeadByte lead_byte(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

bool is_continuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// How many bytes from `at` make one whole UTF-8 character of two bytes or more; 0 if none.
size_t character_length(const unsigned char* at, size_t left) {
    const LeadByte lead = lead_byte(at[0]);
    if (lead.length == 0 || lead.length > left || at[1] < lead.second_low ||
        at[1] > lead.second_high)
        return 0;
    for (size_t next = 2; next < lead.length; ++next) {
        if (!is_continuation(at[next]))
            return 0;
    }
    return lead.length;
}

bool is_shown_as_is(unsigned char byte) {
    return byte >= 32 && byte < 127;
}

// C2 80 to C2 9F: a C1 control in UTF-8.
bool is_encoded_control(const unsigned char* at) {
    return at[0] == 0xC2 && at[1] <= 0x9F;
}
} // namespace

size_t write_shown_text(const char* text, size_t size, char* shown, ScreenKind screen) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t written = 0;
    size_t at = 0;
    while (at < size) {
        if (is_shown_as_is(bytes[at]) ||
            (screen == ScreenKind::EightBitConsole && bytes[at] >= 0x80)) {
            shown[written++] = text[at++];
            continue;
        }
        const size_t length = character_length(bytes + at, size - at);
        if (length == 0 || is_encoded_control(bytes + at)) {
            shown[written++] = shown_instead;
            at += length == 0 ? 1 : length;
            continue;
        }
        // Forwards, one byte at a time: the shown text may be the text itself.
        for (size_t copied = 0; copied < length; ++copied)
            shown[written++] = text[at++];
    }
    return written;
}

#if ZELMOR_HOSTED
std::string shown_text(std::string_view text) {
    std::string shown(text);
    shown.resize(write_shown_text(shown.data(), shown.size(), shown.data()));
    return shown;
}
#endif
