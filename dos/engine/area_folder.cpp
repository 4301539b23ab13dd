// RA's folder and the paths in it.
#include "dos/engine/area_folder.h"

#include "platform/dos/console.h"
#include "platform/dos/dos_report.h"
#include "platform/dos/program_context.h"
#include "platform/memory_text.h"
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

void refuse_for_memory() {
    flush_console(console_output);
    warn(memory_refusal_text);
    refuse(memory_next_step_text);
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

// The folder of a path system_file_path made: all before its last backslash, or the drive and
// its backslash for a file in a drive's root.
static void folder_of(const char* path, char* folder, size_t room) {
    size_t end = 0;
    for (size_t index = 0; path[index] != '\0'; ++index) {
        if (path[index] == '\\' || path[index] == '/' || path[index] == ':')
            end = index;
    }
    const bool root = end > 0 && path[end] != ':' && path[end - 1] == ':';
    zero_ended(TextView(path, root || path[end] == ':' ? end + 1 : end), folder, room);
}

// A drive's root has no entry of its own, so DOS gives it no attributes.
static bool is_drive_root(const char* folder) {
    const size_t length = text_size(folder);
    return length >= 2 && length <= 3 && folder[1] == ':';
}

// Where the area file could not be found, what is wrong with RA's folder and what to do.
static void write_missing_step(TextWriter& writer, const AreaKind& kind, DosError error,
                               const char* path) {
    char folder[path_room];
    folder_of(path, folder, sizeof folder);
    uint16_t attributes = folder_attribute;
    const bool found =
        is_drive_root(folder) || dos_get_attributes(folder, attributes) == DosError::None;
    const TextView shown(folder, text_size(folder));
    if (found && (attributes & folder_attribute) != 0) {
        if (error != DosError::FileNotFound)
            return;
        write_text(writer, "\nZelmor: ");
        return write_no_area_file_step(writer, kind, shown);
    }
    write_text(writer, "\nZelmor: ");
    write_system_folder_problem(
        writer, shown, found ? SystemFolderProblem::NotAFolder : SystemFolderProblem::Missing);
    write_text(writer, "\nZelmor: ");
    write_set_ra_step(writer, kind);
}

// DOS opens no folder, and says only that access was denied: the attributes tell what stands
// at the name, and are given back where it is no folder (none where DOS gives none).
static uint16_t refuse_folder_at(const AreaKind& kind, const char* path) {
    uint16_t attributes = 0;
    if (dos_get_attributes(path, attributes) != DosError::None)
        return 0;
    if ((attributes & folder_attribute) == 0)
        return attributes;
    MessageText line;
    add(line, kind.area_file_name);
    add(line, " ");
    add(line, not_regular_problem_text);
    add(line, "; nothing was changed");
    warn(line.bytes);
    char next_step[160];
    zero_ended(not_regular_area_file_step, next_step, sizeof next_step);
    refuse(next_step);
}

// DOS gives no name of the program that holds the file.
[[noreturn]] static void refuse_locked(const AreaKind& kind) {
    MessageText line;
    add(line, kind.area_file_name);
    add(line, " ");
    add(line, locked_problem_text);
    add(line, "; nothing was changed");
    warn(line.bytes);
    MessageText next_step;
    add_written(next_step,
                [](TextWriter& writer) { write_locked_next_step(writer, unknown_holder_words); });
    refuse(next_step.bytes);
}

bool is_read_only(const char* path) {
    uint16_t attributes = 0;
    return dos_get_attributes(path, attributes) == DosError::None &&
           (attributes & read_only_attribute) != 0;
}

// The host build's words where they fit; DOS's own way to let the file be written.
static void write_read_only_step(TextWriter& writer, const AreaKind& kind) {
    write_filled(writer,
                 "\nZelmor: @ is read-only, so SORT and MOVE refuse it; clear its read-only "
                 "attribute (ATTRIB -R) to let them write it",
                 &kind.area_file_name, nullptr);
}

void fail_to_open_area_file(const AreaKind& kind, DosError error, const char* path) {
    const uint16_t attributes = error == DosError::AccessDenied ? refuse_folder_at(kind, path) : 0;
    // Where DOS keeps to sharing (SHARE loaded, or DOSBox), a file another program holds open
    // denies the open.
    if (error == DosError::SharingViolation)
        refuse_locked(kind);
    char text[64];
    zero_ended(kind.open_error_text, text, sizeof text);
    char note[3 * path_room];
    TextWriter writer = {.bytes = note, .capacity = sizeof note - 1, .length = 0};
    write_text(writer, path_tried_words);
    write_text(writer, TextView(path, text_size(path)));
    if (error == DosError::FileNotFound || error == DosError::PathNotFound)
        write_missing_step(writer, kind, error, path);
    if ((attributes & read_only_attribute) != 0)
        write_read_only_step(writer, kind);
    note[writer.length] = '\0';
    fail(text, error, note);
}
