// The DOS build's program, for now: the banner, and the listing of a kind's named areas on
// standard output (AREAS -), read from the area file in RA in pieces of about 32 KiB kept in a
// DOS memory block above the program.
#include "dos/runtime.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_report.h"
#include "platform/dos/program_context.h"

namespace {
// What the listing needs of an area file kind; the host build's table says the same.
struct DosAreaKind {
    const char* command_word;
    uint16_t record_size;
    const char* area_file_name;
    const char* open_error_text;
    const char* read_error_text;
};
} // namespace

static constexpr DosAreaKind area_kinds[] = {
    {"MESSAGES", 224, "MESSAGES.RA", "Error opening MESSAGES.RA", "Error reading MESSAGES.RA"},
    {"FILES", 168, "FILES.RA", "Error opening FILES.RA", "Error reading FILES.RA"},
};

static constexpr char banner_line[] = "Zelmor 1.01 Area maintenance for message and file areas\n";
static constexpr char help_hint[] = "; see zelmor --help";

constexpr uint16_t name_length_offset = 4;
constexpr uint16_t name_offset = 5;
constexpr uint16_t piece_size = 32 * 1024;

static char folded(char letter) {
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

static bool same_word(const char* typed, const char* word) {
    for (; *typed != '\0' && *word != '\0'; ++typed, ++word) {
        if (folded(*typed) != *word)
            return false;
    }
    return *typed == *word;
}

static const DosAreaKind* find_kind(const char* word) {
    for (const DosAreaKind& kind : area_kinds) {
        if (same_word(word, kind.command_word))
            return &kind;
    }
    return nullptr;
}

// "what "word"; see zelmor --help".
[[noreturn]] static void refuse_word(const char* what, const char* word) {
    char text[200];
    size_t length = 0;
    const auto append = [&](const char* part) {
        for (; *part != '\0' && length + 1 < sizeof text; ++part)
            text[length++] = *part;
    };
    append(what);
    append(" \"");
    append(word);
    append("\"");
    append(help_hint);
    text[length] = '\0';
    refuse(text);
}

// The folder RA names, with the area file's name after it: R:, R:\ and R:\HOST all take it.
static void area_file_path(const DosAreaKind& kind, char* path, size_t room) {
    const Lookup lookup = find_environment("RA", path, room - 16);
    if (lookup == Lookup::Missing)
        refuse("RA is not set; set RA to the host's system directory");
    if (lookup == Lookup::TooLong)
        refuse("RA is too long for a DOS path");
    size_t length = text_length(path);
    if (length == 0)
        refuse("RA is empty; set RA to the host's system directory");
    const char last = path[length - 1];
    if (last != '\\' && last != '/' && last != ':')
        path[length++] = '\\';
    for (const char* name = kind.area_file_name; *name != '\0'; ++name)
        path[length++] = *name;
    path[length] = '\0';
}

// One line, "number name" and CR LF; a line feed in the name goes out as CR LF too.
static void list_record(const DosAreaKind& kind, FarAddress record, uint32_t number) {
    const uint8_t claimed = far_read_byte(far_step(record, name_length_offset));
    if (claimed == 0)
        return;
    const uint16_t room = static_cast<uint16_t>(kind.record_size - name_offset);
    const uint16_t length = claimed < room ? claimed : room;
    char name[256];
    far_copy_in(name, far_step(record, name_offset), length);
    put_number(console_output, number);
    put_bytes(console_output, " ", 1);
    for (uint16_t index = 0; index < length; ++index) {
        if (name[index] == '\n')
            put_bytes(console_output, "\r", 1);
        put_bytes(console_output, &name[index], 1);
    }
    put_bytes(console_output, "\r\n", 2);
}

// Fills the piece from the file as far as it goes; fewer bytes only at the end of the file.
static uint16_t read_piece(const DosAreaKind& kind, DosHandle file, uint16_t segment,
                           uint16_t size) {
    uint16_t filled = 0;
    while (filled < size) {
        uint16_t got = 0;
        const DosError error = dos_read_far(file, {segment, filled}, size - filled, got);
        if (error != DosError::None)
            fail(kind.read_error_text, error);
        if (got == 0)
            break;
        filled = static_cast<uint16_t>(filled + got);
    }
    return filled;
}

static void list_areas(const DosAreaKind& kind) {
    char path[160];
    area_file_path(kind, path, sizeof path);
    DosHandle file = 0;
    if (const DosError error = dos_open(path, OpenAccess::Read, OpenSharing::DenyNone, file);
        error != DosError::None) {
        char note[200] = "the path tried was ";
        const size_t start = text_length(note);
        memcpy(note + start, path, text_length(path) + 1);
        fail(kind.open_error_text, error, note);
    }
    uint16_t segment = 0;
    uint16_t largest = 0;
    if (dos_allocate(piece_size / 16, segment, largest) != DosError::None)
        refuse("not enough memory; nothing was changed");
    const uint16_t records_per_piece = piece_size / kind.record_size;
    const uint16_t wanted = static_cast<uint16_t>(records_per_piece * kind.record_size);
    uint32_t number = 0;
    for (;;) {
        const uint16_t got = read_piece(kind, file, segment, wanted);
        for (uint16_t start = 0; start + kind.record_size <= got; start += kind.record_size)
            list_record(kind, {segment, start}, ++number);
        if (got < wanted)
            break;
    }
    flush_console(console_output);
    (void)dos_close(file);
}

int dos_main() {
    CommandWords words;
    read_command_words(words);
    if (words.count == 0) {
        put_text(console_output, banner_line);
        flush_console(console_output);
        return static_cast<int>(ExitStatus::Success);
    }
    // As in the host build, the banner goes to standard error only before a listing on standard
    // output; a refusal of the words follows it on standard output.
    const DosAreaKind* kind = find_kind(words.words[0]);
    const bool on_console = kind != nullptr && words.count == 3 &&
                            same_word(words.words[1], "AREAS") && same_word(words.words[2], "-");
    put_text(on_console ? console_error : console_output, banner_line);
    flush_console(on_console ? console_error : console_output);
    if (kind == nullptr)
        refuse_word("unknown area kind", words.words[0]);
    if (words.count < 2 || !same_word(words.words[1], "AREAS"))
        refuse("this build lists areas only: ZELMOR MESSAGES AREAS - or ZELMOR FILES AREAS -");
    if (words.count > 3)
        refuse_word("extra word", words.words[3]);
    if (!on_console)
        refuse("this build lists areas on standard output only: AREAS -");
    list_areas(*kind);
    return static_cast<int>(ExitStatus::Success);
}
