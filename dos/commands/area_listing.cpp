// Writing the listing of named areas. The area file is read in pieces of about 32 KiB into a
// DOS memory block above the program, and the lines are written in pieces of 8 KiB, so that no
// DOS call is made per area. The listing file is made under the private name MAREAS.ZNW
// (FAREAS.ZNW) beside it and takes the listing's name only when it is whole, so a failed run
// leaves the earlier listing as it was; DOS's rename replaces no file, so the earlier one is
// removed just before.
#include "dos/commands/area_listing.h"

#include "dos/engine/area_folder.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_folder.h"
#include "platform/dos/dos_report.h"
#include "rules/area_fitness.h"
#include "rules/report_texts.h"
#include "rules/shown_text.h"

namespace {
constexpr uint16_t piece_size = 32 * 1024;
constexpr uint16_t listing_piece_size = 4 * 1024;
// A line is a number of at most 10 digits, a blank, a name of at most 219 bytes that each may
// become two, and CR LF.
constexpr uint16_t longest_line = 10 + 1 + 2 * 219 + 2;

// Where the lines go: standard output (byte for byte, or shown on the screen where it is the
// console), the listing in progress, or nowhere for a preview.
enum class SinkKind { Nowhere, Console, Screen, File };

struct ListingSink {
    SinkKind kind = SinkKind::Nowhere;
    const AreaKind* area_kind = nullptr;
    DosHandle file = 0;
    char private_path[path_room] = {};
    char bytes[listing_piece_size] = {};
    uint16_t filled = 0;
    uint32_t listed = 0;
};

// The sink lives in the zero data, not on the 8 KiB stack.
ListingSink sink;
} // namespace

// The listing's own files are named in the current folder by their names alone.
static void private_listing_name(const AreaKind& kind, char* name, size_t room) {
    const TextView listing = kind.listing_file_name;
    zero_ended(listing.substr(0, listing.find('.')), name, room);
    size_t length = 0;
    while (name[length] != '\0')
        ++length;
    zero_ended(".ZNW", name + length, room - length);
}

[[noreturn]] static void fail_listing(DosError error) {
    char text[64];
    zero_ended(sink.area_kind->listing_write_error_text, text, sizeof text);
    (void)dos_close(sink.file);
    (void)dos_delete(sink.private_path);
    fail(text, error);
}

static void write_sink(const char* data, uint16_t size) {
    if (sink.kind == SinkKind::Console || sink.kind == SinkKind::Screen)
        return put_bytes(console_output, data, size);
    if (sink.kind == SinkKind::Nowhere || size == 0)
        return;
    uint16_t written = 0;
    if (const DosError error = dos_write(sink.file, data, size, written); error != DosError::None)
        fail_listing(error);
    // DOS tells a full disk by writing less than it was given.
    if (written != size)
        fail_listing(DosError::DiskFull);
}

static void flush_sink() {
    write_sink(sink.bytes, sink.filled);
    sink.filled = 0;
}

static void append_number(uint32_t number) {
    char digits[10];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0)
        sink.bytes[sink.filled++] = digits[--count];
}

// The listing is a DOS text file: a line feed inside a name goes out as CR LF too.
static void append_name(TextView name) {
    for (const char letter : name) {
        if (letter == '\n')
            sink.bytes[sink.filled++] = '\r';
        sink.bytes[sink.filled++] = letter;
    }
}

// On the screen no byte of a name may act on it; the shown name is never longer than it.
static void append_shown_name(TextView name) {
    char* at = sink.bytes + sink.filled;
    for (size_t index = 0; index < name.size(); ++index)
        at[index] = name[index];
    const size_t shown = write_shown_text(at, name.size(), at, ScreenKind::EightBitConsole);
    sink.filled = static_cast<uint16_t>(sink.filled + shown);
}

static void append_line(const AreaKind& kind, const unsigned char* record, uint32_t number) {
    const TextView name = area_name(kind, AreaRecord(record, kind.record_size));
    if (listing_piece_size - sink.filled < longest_line)
        flush_sink();
    append_number(number);
    sink.bytes[sink.filled++] = ' ';
    if (sink.kind == SinkKind::Screen)
        append_shown_name(name);
    else
        append_name(name);
    sink.bytes[sink.filled++] = '\r';
    sink.bytes[sink.filled++] = '\n';
}

// Fills the piece from the file as far as it goes; fewer bytes only at the end of the file.
static uint16_t read_piece(const AreaKind& kind, DosHandle file, uint16_t segment, uint16_t size) {
    uint16_t filled = 0;
    while (filled < size) {
        uint16_t got = 0;
        const DosError error = dos_read_far(file, {segment, filled}, size - filled, got);
        if (error != DosError::None) {
            char text[64];
            zero_ended(kind.read_error_text, text, sizeof text);
            fail(text, error);
        }
        if (got == 0)
            break;
        filled = static_cast<uint16_t>(filled + got);
    }
    return filled;
}

static void write_lines(const AreaKind& kind, DosHandle file) {
    uint16_t segment = 0;
    uint16_t largest = 0;
    if (dos_allocate(piece_size / 16, segment, largest) != DosError::None)
        refuse_for_memory();
    const uint16_t wanted = static_cast<uint16_t>(piece_size / kind.record_size * kind.record_size);
    unsigned char record[largest_record_size];
    uint32_t number = 0;
    for (;;) {
        const uint16_t got = read_piece(kind, file, segment, wanted);
        for (uint16_t start = 0; start + kind.record_size <= got;
             start = static_cast<uint16_t>(start + kind.record_size)) {
            ++number;
            if (far_read_byte({segment, static_cast<uint16_t>(start + name_length_offset)}) == 0)
                continue;
            far_copy_in(record, {segment, start}, static_cast<uint16_t>(kind.record_size));
            append_line(kind, record, number);
            ++sink.listed;
        }
        if (got < wanted)
            break;
    }
    flush_sink();
    (void)dos_free(segment);
}

static DosHandle open_area_file(const AreaKind& kind) {
    char path[path_room];
    system_file_path(kind.area_file_name, path, sizeof path);
    DosHandle file = 0;
    const DosError error = dos_open(path, OpenAccess::Read, OpenSharing::DenyNone, file);
    if (error != DosError::None)
        fail_to_open_area_file(kind, error, path);
    return file;
}

// What keeps SORT and MOVE from taking a file of this size, told as the host build tells it.
static void warn_unfit_size(const AreaKind& kind, uint32_t size) {
    const SizeFitness fitness = size_fitness(kind, size);
    for (const SizeProblem problem : size_problem_order) {
        if (!has_size_problem(fitness, problem))
            continue;
        MessageText message;
        add_written(message, [&](TextWriter& writer) {
            write_size_warning(writer, kind, fitness, problem);
        });
        warn(message.bytes);
    }
}

static void listing_path(const AreaKind& kind, char* path, size_t room);

// DOS removes no folder and renames nothing onto one, so a folder at the listing's name is
// refused before anything is written, as the host build refuses it.
static void refuse_folder_at_listing(const AreaKind& kind, const char* listing_name) {
    uint16_t attributes = 0;
    if (dos_get_attributes(listing_name, attributes) != DosError::None ||
        (attributes & folder_attribute) == 0)
        return;
    char path[path_room];
    listing_path(kind, path, sizeof path);
    char text[64];
    zero_ended(kind.listing_open_error_text, text, sizeof text);
    MessageText note;
    add(note, path_tried_words);
    add(note, path);
    fail(text, DosError::AccessDenied, note.bytes);
}

// The listing under its private name, then under its own: the earlier listing is removed just
// before the rename, since DOS's rename replaces no file.
static void list_to_file(const AreaKind& kind, DosHandle area_file) {
    char listing_name[16];
    zero_ended(kind.listing_file_name, listing_name, sizeof listing_name);
    refuse_folder_at_listing(kind, listing_name);
    private_listing_name(kind, sink.private_path, sizeof sink.private_path);
    sink.kind = SinkKind::File;
    if (const DosError error = dos_create(sink.private_path, sink.file); error != DosError::None)
        fail_with(kind.listing_open_error_text, error);
    write_lines(kind, area_file);
    if (const DosError error = dos_commit(sink.file); error != DosError::None)
        fail_listing(error);
    if (const DosError error = dos_close(sink.file); error != DosError::None) {
        (void)dos_delete(sink.private_path);
        fail_with(kind.listing_write_error_text, error);
    }
    const DosError removed = dos_delete(listing_name);
    if (removed != DosError::None && removed != DosError::FileNotFound) {
        (void)dos_delete(sink.private_path);
        fail_with(kind.listing_open_error_text, removed);
    }
    // The earlier listing is gone, so the new one, whole, stays under its private name where
    // it cannot take the listing's.
    if (const DosError renamed = dos_rename(sink.private_path, listing_name);
        renamed != DosError::None) {
        char text[64];
        zero_ended(kind.listing_open_error_text, text, sizeof text);
        MessageText note;
        add(note, "the listing is whole in ");
        add(note, sink.private_path);
        fail(text, renamed, note.bytes);
    }
}

static void warn_preview(TextView where) {
    MessageText message;
    add_written(message, [&](TextWriter& writer) { write_listing_preview(writer, where); });
    warn(message.bytes);
}

// The listing's whole path, in the current folder, as DOS names it.
static void listing_path(const AreaKind& kind, char* path, size_t room) {
    if (const DosError error = dos_current_folder(path, room); error != DosError::None)
        fail_with(kind.listing_open_error_text, error);
    size_t length = 0;
    while (path[length] != '\0')
        ++length;
    zero_ended(kind.listing_file_name, path + length, room - length);
}

static void preview_listing(const AreaKind& kind, ListingTarget target, DosHandle area_file) {
    sink.kind = SinkKind::Nowhere;
    write_lines(kind, area_file);
    if (target == ListingTarget::StandardOutput)
        return warn_preview(standard_output_words);
    char path[path_room];
    listing_path(kind, path, sizeof path);
    warn_preview(path);
}

// "listed 3 areas in W:\HOST\MAREAS.RA".
static void tell_listed(const AreaKind& kind) {
    char path[path_room];
    listing_path(kind, path, sizeof path);
    MessageText message;
    add_written(message, [&](TextWriter& writer) { write_listed(writer, sink.listed, path); });
    warn(message.bytes);
}

void list_areas(const AreaKind& kind, ListingTarget target, Preview preview) {
    const DosHandle area_file = open_area_file(kind);
    uint32_t size = 0;
    if (const DosError error = dos_file_size(area_file, size); error != DosError::None)
        fail_with(kind.read_error_text, error);
    sink.area_kind = &kind;
    // A preview's line that nothing was changed stays its last.
    if (preview == Preview::On) {
        warn_unfit_size(kind, size);
        preview_listing(kind, target, area_file);
        (void)dos_close(area_file);
        return;
    }
    if (target == ListingTarget::StandardOutput) {
        sink.kind = output_place(standard_output) == OutputPlace::Screen ? SinkKind::Screen
                                                                         : SinkKind::Console;
        write_lines(kind, area_file);
        flush_console(console_output);
    } else {
        list_to_file(kind, area_file);
        tell_listed(kind);
    }
    (void)dos_close(area_file);
    warn_unfit_size(kind, size);
}
