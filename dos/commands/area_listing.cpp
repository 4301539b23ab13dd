// Writing the listing of named areas. The area file is read in pieces of nearly 64 KiB into a
// DOS memory block above the program, and the lines are written in pieces of 4 KiB, so that no
// DOS call is made per area.
// The listing file is made under the private name MAREAS.ZNW (FAREAS.ZNW) beside it and takes
// the listing's name only when it is whole, so a failed run leaves the earlier listing as it was;
// DOS's rename replaces no file, so the earlier one is removed just before.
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
// A DOS call moves at most FFFFh bytes, so a piece of the area file is as many whole records as
// that holds, in a block of 64 KiB.
constexpr uint16_t most_bytes_a_call = 0xFFFF;
constexpr uint16_t piece_paragraphs = 0x1000;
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

// The console takes the lines as they are, in one DOS call, rather than byte by byte through
// its own buffer.
static void write_sink(const char* data, uint16_t size) {
    if (sink.kind == SinkKind::Nowhere || size == 0)
        return;
    if (sink.kind == SinkKind::Console || sink.kind == SinkKind::Screen)
        return put_far_bytes(console_output, near_as_far(data), size);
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

// The area's number in decimal, counted up by one for each record: a division for each digit of
// each line would cost more than the rest of the line. A file of DOS's largest size holds fewer
// areas than ten digits count.
struct AreaNumber {
    char digits[10] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
    uint8_t first = sizeof digits - 1;
};

static void count_up(AreaNumber& number) {
    uint8_t place = sizeof number.digits - 1;
    for (; number.digits[place] == '9'; --place)
        number.digits[place] = '0';
    ++number.digits[place];
    number.first = smaller(number.first, place);
}

static char* write_number(char* out, const AreaNumber& number) {
    for (uint8_t place = number.first; place < sizeof number.digits; ++place)
        *out++ = number.digits[place];
    return out;
}

// On the screen no byte of a name may act on it; the shown name is never longer than it.
static char* write_shown_name(char* out, TextView name) {
    for (size_t index = 0; index < name.size(); ++index)
        out[index] = name[index];
    return out + write_shown_text(out, name.size(), out, ScreenKind::EightBitConsole);
}

// The listing is a DOS text file: a line feed inside a name goes out as CR LF too. The line is
// made through a cursor of its own: a store through sink.bytes would have the compiler read
// sink.filled again after every byte.
static char* write_name(char* out, TextView name) {
    for (const char letter : name) {
        if (letter == '\n')
            *out++ = '\r';
        *out++ = letter;
    }
    return out;
}

static void append_line(const AreaKind& kind, const unsigned char* record,
                        const AreaNumber& number) {
    const TextView name = area_name(kind, AreaRecord(record, kind.record_size));
    if (listing_piece_size - sink.filled < longest_line)
        flush_sink();
    char* out = write_number(sink.bytes + sink.filled, number);
    *out++ = ' ';
    out = sink.kind == SinkKind::Screen ? write_shown_name(out, name) : write_name(out, name);
    *out++ = '\r';
    *out++ = '\n';
    sink.filled = static_cast<uint16_t>(out - sink.bytes);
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

// Only the bytes up to the name's end are brought into the program's segment: area_name reads
// no byte past them.
static void append_area(const AreaKind& kind, FarAddress record_address, const AreaNumber& number) {
    const uint8_t length =
        far_read_byte({record_address.segment,
                       static_cast<uint16_t>(record_address.offset + name_length_offset)});
    if (length == 0)
        return;
    unsigned char record[largest_record_size];
    const size_t name_end = smaller<size_t>(name_offset + length, kind.record_size);
    far_copy_in(record, record_address, static_cast<uint16_t>(name_end));
    append_line(kind, record, number);
    ++sink.listed;
}

static void write_lines(const AreaKind& kind, DosHandle file) {
    uint16_t piece_segment = 0;
    uint16_t largest = 0;
    if (dos_allocate(piece_paragraphs, piece_segment, largest) != DosError::None)
        refuse_for_memory();
    const uint16_t wanted =
        static_cast<uint16_t>(most_bytes_a_call / kind.record_size * kind.record_size);
    AreaNumber number;
    for (;;) {
        const uint16_t got = read_piece(kind, file, piece_segment, wanted);
        for (uint16_t start = 0; start + kind.record_size <= got;
             start = static_cast<uint16_t>(start + kind.record_size)) {
            count_up(number);
            append_area(kind, {piece_segment, start}, number);
        }
        if (got < wanted)
            break;
    }
    flush_sink();
    (void)dos_free(piece_segment);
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
