// Writing the listing of named areas. The listing is made under a private name in the working
// folder and renamed over the earlier one only when it is complete, so that a failed run leaves
// that one whole; it is the running user's alone until then, and then takes the earlier
// listing's owner and mode where the user may give them and that listing can be trusted. The
// listing file is a DOS text file everywhere; on standard output the lines end as the system's
// own text does there.
#include "commands/list_areas.h"

#include "commands/change_report.h"
#include "commands/check_areas.h"
#include "platform/report.h"
#include "platform/system.h"
#include "replacement/area_reader.h"
#include "replacement/file_in_progress.h"
#include "rules/report_texts.h"
#include "rules/shown_text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
// Records are read this many at a time, and lines are written in pieces of about the next size.
constexpr std::size_t records_per_read = 1024;
constexpr std::size_t listing_piece_size = 64 * 1024;
// A record this far ahead is asked for while one is listed, so that the wait for the file's
// bytes overlaps the listing.
constexpr std::size_t records_ahead = 64;
} // namespace

namespace {
// The listing's lines, gathered until the next one might not fit.
struct ListingPiece {
    std::array<char, listing_piece_size> bytes{};
    std::size_t filled = 0;
};

// A line is a number of at most 20 digits (taken in a copy of 24 bytes), a blank, a name of at
// most 255 bytes that each may become two, and CR LF.
constexpr std::size_t longest_line = 24 + 1 + 2 * 255 + 2;

// How the lines end: always stored as two bytes, of which `length` count, so that the end of a
// line is one store of a fixed size whatever it is. A line feed inside a name goes out as the
// line end too: the destination's text has the one line feed that ends a line.
struct LineEnd {
    std::array<char, 2> bytes{};
    std::size_t length = 0;
};

constexpr LineEnd dos_line_end = {{'\r', '\n'}, 2};

LineEnd line_end_of(std::string_view text) {
    if (text == "\r\n")
        return dos_line_end;
    return {{'\n', '\n'}, 1};
}
} // namespace

// The area number in decimal, its digits from the first, counted up by one for every record
// rather than worked out anew: the digits from the last one that changes on are all there is to
// change. The room past the digits lets a line take them in one copy of a fixed size, which
// costs less than a copy of their own length.
constexpr std::size_t number_room = 24;

struct AreaNumber {
    std::array<char, number_room> digits{};
    std::size_t length = 0;
};

// A one in the byte at `place` of a word read from memory, whatever the order of its bytes.
static std::uint64_t one_at(std::size_t place) {
    return std::uint64_t{1} << (8 *
                                (std::endian::native == std::endian::little ? place : 7 - place));
}

// A number of up to eight digits whose last is not 9 is counted up in one word, read and
// stored whole, so that the copy of the digits that follows reads what one store wrote.
static void count_up(AreaNumber& number) {
    const std::size_t length = number.length;
    if (length > 0 && length <= 8 && number.digits[length - 1] != '9') {
        std::uint64_t word = 0;
        std::memcpy(&word, number.digits.data(), sizeof word);
        word += one_at(length - 1);
        std::memcpy(number.digits.data(), &word, sizeof word);
        return;
    }
    std::size_t digit = length;
    while (digit > 0 && number.digits[digit - 1] == '9')
        number.digits[--digit] = '0';
    if (digit > 0) {
        ++number.digits[digit - 1];
        return;
    }
    std::memmove(number.digits.data() + 1, number.digits.data(), length);
    number.digits[0] = '1';
    ++number.length;
}

static void append_number(ListingPiece& piece, const AreaNumber& number) {
    char* const out = piece.bytes.data() + piece.filled;
    if (number.length <= 8)
        std::memcpy(out, number.digits.data(), 8);
    else
        std::memcpy(out, number.digits.data(), number_room);
    piece.filled += number.length;
}

// The lanes of a word that hold a line feed show in their top bits: such a lane becomes zero,
// and a zero lane shows once one is taken from every lane. Lanes above a zero lane may show
// too, so a word tells only whether it holds one, which is all that is asked of it.
static std::uint64_t line_feed_lanes(std::uint64_t word) {
    constexpr std::uint64_t every_lane = 0x0101010101010101u;
    constexpr std::uint64_t lane_tops = 0x8080808080808080u;
    word ^= '\n' * every_lane;
    return (word - every_lane) & ~word & lane_tops;
}

// A name of 8 to 32 bytes is taken in four words that overlap, each read once from the record
// and both stored in the piece and looked through for a line feed: a short copy with no call of
// the library's, that reads no byte of the record past the name and looks at no byte only just
// stored. Tells whether the name holds a line feed.
static bool copy_name_in_words(char* out, const char* from, std::size_t size) {
    const std::size_t half = size >= 16 ? 16 : 8;
    const std::array<std::size_t, 4> starts = {0, half - 8, size - half, size - 8};
    std::uint64_t lanes = 0;
    for (const std::size_t start : starts) {
        std::uint64_t word = 0;
        std::memcpy(&word, from + start, sizeof word);
        std::memcpy(out + start, &word, sizeof word);
        lanes |= line_feed_lanes(word);
    }
    return lanes != 0;
}

// The name copied into the piece; tells whether it holds a line feed.
static bool copy_name(char* out, std::string_view name) {
    const std::size_t size = name.size();
    if (size >= 8 && size <= 32)
        return copy_name_in_words(out, name.data(), size);
    std::memcpy(out, name.data(), size);
    return std::memchr(name.data(), '\n', size) != nullptr;
}

// A line feed inside a name goes out as the line end; where that is the line feed alone, the
// name as copied is the name as it goes out.
static void append_name(ListingPiece& piece, std::string_view name, LineEnd end) {
    if (!copy_name(piece.bytes.data() + piece.filled, name) || end.length == 1) {
        piece.filled += name.size();
        return;
    }
    for (const char letter : name) {
        if (letter == '\n')
            piece.bytes[piece.filled++] = '\r';
        piece.bytes[piece.filled++] = letter;
    }
}

// How the names go out: byte for byte to a program or the listing, or shown by the one rule
// to a person at a terminal, where a name's bytes must not act on the terminal.
enum class NameBytes { Exact, Shown };

static void append_line(const AreaKind& kind, ListingPiece& piece, const AreaNumber& number,
                        AreaRecord record, NameBytes name_bytes, LineEnd end) {
    append_number(piece, number);
    piece.bytes[piece.filled++] = ' ';
    const std::string_view name = area_name(kind, record);
    if (name_bytes == NameBytes::Shown)
        piece.filled +=
            write_shown_text(name.data(), name.size(), piece.bytes.data() + piece.filled);
    else
        append_name(piece, name, end);
    std::memcpy(piece.bytes.data() + piece.filled, end.bytes.data(), end.bytes.size());
    piece.filled += end.length;
}

// Fills the buffer from the file as far as it goes; fewer bytes only at the end of the file.
static std::size_t read_records(const AreaKind& kind, SystemFile& file, unsigned char* data,
                                std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        std::size_t got = 0;
        if (const SystemError error = read_some(file, data + filled, size - filled, got))
            fail(kind.read_error_text, error);
        if (got == 0)
            break;
        filled += got;
    }
    return filled;
}

// Where the lines go: the listing in progress, standard output, or nowhere for a preview; and
// how they end there.
struct ListingSink {
    FileInProgress* file = nullptr;
    Preview preview = Preview::Off;
    NameBytes name_bytes = NameBytes::Exact;
    LineEnd line_end = dos_line_end;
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
// Where the listing has got to: the piece being filled, the number of the next area and how
// many lines were listed.
struct ListingProgress {
    ListingPiece piece;
    AreaNumber number;
    std::size_t listed = 0;
};
} // namespace

// The lines of the whole records among the bytes. The line end and the count are held apart
// from the piece, whose bytes the compiler must otherwise take to overwrite them at every store.
static void list_records(const AreaKind& kind, const unsigned char* bytes, std::size_t size,
                         ListingSink& sink, ListingProgress& progress) {
    ListingPiece& piece = progress.piece;
    const LineEnd end = sink.line_end;
    std::size_t listed = 0;
    const std::size_t ahead = records_ahead * kind.record_size;
    for (std::size_t start = 0; start + kind.record_size <= size; start += kind.record_size) {
        if (start + ahead < size)
            __builtin_prefetch(bytes + start + ahead);
        const AreaRecord record(bytes + start, kind.record_size);
        count_up(progress.number);
        if (is_empty_area(record))
            continue;
        if (piece.bytes.size() - piece.filled < longest_line)
            write_piece(sink, piece.bytes.data(), std::exchange(piece.filled, 0));
        append_line(kind, piece, progress.number, record, sink.name_bytes, end);
        ++listed;
    }
    progress.listed += listed;
}

// An area file of a size SORT and MOVE could take is mapped, which spares the copy a read
// makes; a larger one, of any size, is read in pieces, so that it is listed in little memory.
// Tells how many lines were listed.
static std::size_t write_lines(const AreaKind& kind, SystemFile& area_file, std::uint64_t size,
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
    return progress.listed;
}

// An earlier listing speaks for the wishes of whoever keeps the folder only where nobody else
// could have put it there: it is the running user's or the folder owner's, or nobody else may
// make names in the folder. Any other user could have planted it, an empty file of a mode that
// lets them read what the next listing holds.
static bool trusted_listing(const SystemFolder& working, const FileIdentity& earlier) {
    if (earlier.owner == running_user())
        return true;
    FileIdentity folder;
    if (identify_file(working.handle, folder).failed)
        return false;
    return earlier.owner == folder.owner || !others_may_write_folder(folder);
}

// The earlier listing, opened, where there is one that can be trusted: judged by what was
// opened, so that no other file put at the name in the meantime passes for it.
static bool open_trusted_listing(const SystemFolder& working, const std::string& name,
                                 SystemFile& earlier, FileIdentity& identity) {
    return !open_for_reading(working, name, earlier).failed &&
           !identify_file(earlier, identity).failed && identity.type == FileType::Regular &&
           trusted_listing(working, identity);
}

// The trusted earlier listing's owner and mode where the user may give them, else the mode the
// user's settings give a new file.
static void give_listing_metadata(const SystemFolder& working, FileInProgress& listing) {
    SystemFile earlier;
    FileIdentity identity;
    Ownership ownership = Ownership::Kept;
    // Where the system has no copy of them (NotCarried), the listing has the permissions its
    // folder gives every file made there, which is what the usual mode stands for there too.
    const bool kept = open_trusted_listing(working, listing.final_name, earlier, identity) &&
                      give_metadata(listing.file, earlier, identity, ownership).outcome !=
                          MetadataOutcome::Failed;
    if (kept)
        return;
    if (const SystemError error = give_usual_mode(listing.file))
        fail(listing.write_error_text, error);
}

static unsigned earlier_owner(const SystemFolder& working, const std::string& name) {
    FileIdentity identity;
    return identify_name(working, name, identity).failed ? running_user() : identity.owner;
}

// The lines on standard output, each piece as it is gathered; the end of the listing must
// reach the reader before the run may say it succeeded.
static void list_to_console(const AreaKind& kind, SystemFile& area_file, std::uint64_t size,
                            ListingSink& sink) {
    if (standard_output_reader() == OutputReader::Person)
        sink.name_bytes = NameBytes::Shown;
    write_lines(kind, area_file, size, sink);
    flush_standard_output();
    if (sink.preview == Preview::On)
        warn(written_text(
            0, [](TextWriter& writer) { write_listing_preview(writer, standard_output_words); }));
}

static void list_to_file(const AreaKind& kind, SystemFile& area_file, std::uint64_t size,
                         ListingSink& sink) {
    const std::string listing_name(kind.listing_file_name);
    SystemFolder working;
    if (const SystemError error = open_folder(".", working))
        fail(kind.listing_open_error_text, error);
    // A folder whose writability cannot be told beforehand is left to the making to report.
    if (const Result<FolderAccess> access = may_write_folder(working);
        access.outcome == FolderAccess::NotWritable)
        fail(kind.listing_open_error_text, access.error,
             {std::string(path_tried_words) + full_path(working, listing_name),
              "AREAS writes " + listing_name +
                  " in the current folder; run it in a folder where you may make files, or "
                  "list on standard output with zelmor " +
                  std::string(kind.command_name) + " AREAS -"});
    if (sink.preview == Preview::On) {
        write_lines(kind, area_file, size, sink);
        const std::string where = full_path(working, listing_name);
        warn(written_text(where.size(),
                          [&](TextWriter& writer) { write_listing_preview(writer, where); }));
        return;
    }
    FileInProgress listing;
    start_file(working, listing_name, kind.listing_open_error_text, kind.listing_write_error_text,
               listing);
    remove_leftovers(working, listing_name, earlier_owner(working, listing_name), listing.name);
    sink.file = &listing;
    const std::size_t listed = write_lines(kind, area_file, size, sink);
    // Windows renames over no name of a file that is held open, and the listing may be one.
    if (const SystemError error = close_system_file(area_file))
        fail(kind.read_error_text, error);
    give_listing_metadata(working, listing);
    finish_file(listing, kind.listing_open_error_text);
    const std::string path = full_path(working, listing_name);
    warn(
        written_text(path.size(), [&](TextWriter& writer) { write_listed(writer, listed, path); }));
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
    // A preview's line that nothing was changed stays its last.
    if (preview == Preview::On)
        warn_unfit_size(kind, identity.size);
    if (destination == ListingDestination::StandardOutput) {
        sink.line_end = line_end_of(console_line_end);
        list_to_console(kind, area_file, identity.size, sink);
    } else
        list_to_file(kind, area_file, identity.size, sink);
    if (preview == Preview::Off)
        warn_unfit_size(kind, identity.size);
}
