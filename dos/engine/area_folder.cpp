// RA's folder and the paths in it.
#include "dos/engine/area_folder.h"

#include "platform/dos/console.h"
#include "platform/dos/dos_report.h"
#include "platform/dos/program_context.h"
#include "rules/report_texts.h"

void zero_ended(TextView text, char* out, size_t room) {
    const size_t length = smaller(text.size(), room - 1);
    for (size_t index = 0; index < length; ++index)
        out[index] = text[index];
    out[length] = '\0';
}

static size_t text_size(const char* text) {
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

void system_file_path(TextView name, char* path, size_t room) {
    const Lookup lookup = find_environment("RA", path, room - 16);
    if (lookup == Lookup::Missing)
        refuse(ra_unset_text);
    if (lookup == Lookup::TooLong)
        refuse("RA is too long for a DOS path");
    size_t length = text_size(path);
    if (length == 0)
        refuse(ra_empty_text);
    const char last = path[length - 1];
    if (last != '\\' && last != '/' && last != ':')
        path[length++] = '\\';
    zero_ended(name, path + length, room - length);
}

void warn(TextView text) {
    put_text(console_error, "Zelmor: ");
    put_bytes(console_error, text.data(), text.size());
    put_text(console_error, "\n");
}

void add(MessageText& message, TextView part) {
    for (size_t index = 0; index < part.size() && message.length + 1 < sizeof message.bytes;
         ++index)
        message.bytes[message.length++] = part[index];
    message.bytes[message.length] = '\0';
}

void add_number(MessageText& message, uint32_t number) {
    add_written(message, [number](TextWriter& writer) { write_number(writer, number); });
}

void fail_with(TextView text, DosError error) {
    char zero_text[64];
    zero_ended(text, zero_text, sizeof zero_text);
    fail(zero_text, error);
}
