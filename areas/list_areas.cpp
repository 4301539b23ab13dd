// Writing the listing of named areas. The listing is made under a private name and renamed over
// the earlier one only when it is complete, so that a failed run leaves that one whole.
#include "areas/list_areas.h"

#include "areas/area_update.h"
#include "platform/system.h"

#include <string>

namespace {
// Lines are gathered and written in pieces of about this size.
constexpr std::size_t listing_piece_size = 64 * 1024;
} // namespace

// The listing is a DOS text file: a line feed inside a name goes out as CR LF too.
static void append_text(std::string& piece, std::string_view text) {
    for (const char letter : text) {
        if (letter == '\n')
            piece += '\r';
        piece += letter;
    }
}

void list_areas(const AreaKind& kind) {
    AreaFileContent areas;
    read_area_file(kind, areas);
    FileInProgress listing;
    start_file(native_path(kind.listing_file_name), NewFileAccess::Usual,
               kind.listing_open_error_text, kind.listing_write_error_text, listing);
    std::string piece;
    for (std::size_t index = 0; index < areas.count; ++index) {
        const AreaRecord record = record_at(areas, index);
        if (is_empty_area(record))
            continue;
        piece += std::to_string(index + 1);
        piece += ' ';
        append_text(piece, area_name(kind, record));
        piece += "\r\n";
        if (piece.size() >= listing_piece_size) {
            write_to_file(listing, piece.data(), piece.size());
            piece.clear();
        }
    }
    write_to_file(listing, piece.data(), piece.size());
    finish_file(listing, kind.listing_open_error_text);
}
