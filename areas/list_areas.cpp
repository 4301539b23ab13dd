// Writing the listing of named areas. The listing is made under a private name in the working
// folder and renamed over the earlier one only when it is complete, so that a failed run leaves
// that one whole; it is the running user's alone until then, and then takes the earlier
// listing's owner and mode where the user may give them.
#include "areas/list_areas.h"

#include "areas/area_reader.h"
#include "areas/check_areas.h"
#include "areas/file_in_progress.h"
#include "platform/report.h"
#include "platform/system.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
// Records are read this many at a time, and lines are written in pieces of about the next size.
constexpr std::size_t records_per_read = 1024;
constexpr std::size_t listing_piece_size = 64 * 1024;
} // namespace

namespace {
// The listing's lines, gathered until the next one might not fit.
struct ListingPiece {
    std::array<char, listing_piece_size> bytes;
    std::size_t filled = 0;
};

// A line is a number of at most 20 digits, a blank, a name of at most 255 bytes that each may
// become two, and CR LF.
constexpr std::size_t longest_line = 20 + 1 + 2 * 255 + 2;
} // namespace

// The area number in decimal, counted up by one for every record rather than worked out anew:
// the digits from the last one that changes on are all there is to change.
struct AreaNumber {
    std::array<char, 20> digits{};
    std::size_t first = 20;
};

static void count_up(AreaNumber& number) {
    std::size_t digit = number.digits.size();
    while (digit > number.first && number.digits[digit - 1] == '9')
        number.digits[--digit] = '0';
    if (digit == number.first) {
        number.digits[--number.first] = '1';
        return;
    }
    ++number.digits[digit - 1];
}

static void append_number(ListingPiece& piece, const AreaNumber& number) {
    const std::size_t length = number.digits.size() - number.first;
    std::memcpy(piece.bytes.data() + piece.filled, number.digits.data() + number.first, length);
    piece.filled += length;
}

// Whether a name holds a line feed: looked for in the copy, already at hand, by a loop that
// costs less than a call of the library's search for a name of twenty bytes.
static bool holds_line_feed(const char* text, std::size_t size) {
    bool found = false;
    for (std::size_t index = 0; index < size; ++index)
        found |= text[index] == '\n';
    return found;
}

// The listing is a DOS text file: a line feed inside a name goes out as CR LF too.
static void append_name(ListingPiece& piece, std::string_view name) {
    char* const copy = piece.bytes.data() + piece.filled;
    std::memcpy(copy, name.data(), name.size());
    if (!holds_line_feed(copy, name.size())) {
        piece.filled += name.size();
        return;
    }
    for (const char letter : name) {
        if (letter == '\n')
            piece.bytes[piece.filled++] = '\r';
        piece.bytes[piece.filled++] = letter;
    }
}

static void append_line(const AreaKind& kind, ListingPiece& piece, const AreaNumber& number,
                        AreaRecord record) {
    append_number(piece, number);
    piece.bytes[piece.filled++] = ' ';
    append_name(piece, area_name(kind, record));
    piece.bytes[piece.filled++] = '\r';
    piece.bytes[piece.filled++] = '\n';
}

// Fills the buffer from the file as far as it goes; fewer bytes only at the end of the file.
static std::size_t read_records(const AreaKind& kind, SystemFile& file, unsigned char* data,
                                std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        std::size_t got = 0;
        errno = 0;
        if (!read_some(file, data + filled, size - filled, got))
            fail(kind.read_error_text);
        if (got == 0)
            break;
        filled += got;
    }
    return filled;
}

// Where the lines go: the listing in progress, standard output, or nowhere for a preview.
struct ListingSink {
    FileInProgress* file = nullptr;
    Preview preview = Preview::Off;
};

static void write_piece(ListingSink& sink, const char* data, std::size_t size) {
    if (sink.preview == Preview::On)
        return;
    if (sink.file != nullptr) {
        write_to_file(*sink.file, data, size);
        return;
    }
    // A console that cannot take the listing stops the run as it would after the banner.
    if (std::fwrite(data, 1, size, stdout) != size)
        flush_standard_output();
}

namespace {
// Where the listing has got to: the piece being filled and the number of the next area.
struct ListingProgress {
    ListingPiece piece;
    AreaNumber number;
};
} // namespace

// The lines of the whole records among the bytes.
static void list_records(const AreaKind& kind, const unsigned char* bytes, std::size_t size,
                         ListingSink& sink, ListingProgress& progress) {
    ListingPiece& piece = progress.piece;
    for (std::size_t start = 0; start + kind.record_size <= size; start += kind.record_size) {
        const AreaRecord record(bytes + start, kind.record_size);
        count_up(progress.number);
        if (is_empty_area(record))
            continue;
        if (piece.bytes.size() - piece.filled < longest_line)
            write_piece(sink, piece.bytes.data(), std::exchange(piece.filled, 0));
        append_line(kind, piece, progress.number, record);
    }
}

// An area file of a size SORT and MOVE could take is mapped, which spares the copy a read
// makes; a larger one, of any size, is read in pieces, so that it is listed in little memory.
static void write_lines(const AreaKind& kind, SystemFile& area_file, std::uint64_t size,
                        ListingSink& sink) {
    ListingProgress progress;
    if (size <= (most_areas + 1) * kind.record_size) {
        AreaFileContent areas;
        read_areas(kind, area_file, size, areas);
        list_records(kind, areas.bytes.data, areas.bytes.size, sink, progress);
    } else {
        std::vector<unsigned char> records(records_per_read * kind.record_size);
        for (;;) {
            const std::size_t got = read_records(kind, area_file, records.data(), records.size());
            list_records(kind, records.data(), got, sink, progress);
            if (got < records.size())
                break;
        }
    }
    write_piece(sink, progress.piece.bytes.data(), progress.piece.filled);
}

// The earlier listing's owner and mode where there is one and the user may give them, else
// the mode the user's settings give a new file.
static void give_listing_metadata(const SystemFolder& working, FileInProgress& listing) {
    SystemFile earlier;
    FileIdentity identity;
    Ownership ownership = Ownership::Kept;
    errno = 0;
    const bool kept =
        identify_name(working, listing.final_name, identity) &&
        identity.type == FileType::Regular &&
        open_for_reading(working, listing.final_name, earlier) &&
        give_metadata(listing.file, earlier, identity, ownership) != MetadataOutcome::Failed;
    if (!kept && !give_usual_mode(listing.file))
        fail(listing.write_error_text);
}

static unsigned earlier_owner(const SystemFolder& working, const std::string& name) {
    FileIdentity identity;
    return identify_name(working, name, identity) ? identity.owner : running_user();
}

// The lines on standard output, each piece as it is gathered; the end of the listing must
// reach the reader before the run may say it succeeded.
static void list_to_console(const AreaKind& kind, SystemFile& area_file, std::uint64_t size,
                            ListingSink& sink) {
    write_lines(kind, area_file, size, sink);
    flush_standard_output();
    if (sink.preview == Preview::On)
        warn("would write the listing to standard output; this was a preview, so nothing was "
             "written");
}

static void list_to_file(const AreaKind& kind, SystemFile& area_file, std::uint64_t size,
                         ListingSink& sink) {
    const std::string listing_name(kind.listing_file_name);
    SystemFolder working;
    errno = 0;
    if (!open_folder(".", working))
        fail(kind.listing_open_error_text);
    errno = 0;
    if (!may_write_folder(working))
        report_open_failure(kind.listing_open_error_text, working, listing_name);
    if (sink.preview == Preview::On) {
        write_lines(kind, area_file, size, sink);
        warn("would write the listing to " + full_path(working, listing_name) +
             "; this was a preview, so nothing was written");
        return;
    }
    FileInProgress listing;
    start_file(working, listing_name, kind.listing_open_error_text, kind.listing_write_error_text,
               listing);
    remove_leftovers(working, listing_name, earlier_owner(working, listing_name), listing.name);
    sink.file = &listing;
    write_lines(kind, area_file, size, sink);
    // Windows renames over no name of a file that is held open, and the listing may be one.
    errno = 0;
    if (!close_system_file(area_file))
        fail(kind.read_error_text);
    give_listing_metadata(working, listing);
    finish_file(listing, kind.listing_open_error_text);
}

void list_areas(const AreaKind& kind, ListingDestination destination, Preview preview) {
    SystemFolder system_folder;
    open_system_folder(kind, system_folder);
    FoundFile found;
    find_area_file(kind, system_folder, found);
    SystemFile area_file;
    FileIdentity identity;
    open_area_file(kind, folder_of_found(found, system_folder), found.name, area_file, identity);
    ListingSink sink = {.preview = preview};
    if (destination == ListingDestination::StandardOutput)
        list_to_console(kind, area_file, identity.size, sink);
    else
        list_to_file(kind, area_file, identity.size, sink);
    warn_unfit_size(kind, identity.size);
}
