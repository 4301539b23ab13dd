// Writing the listing of named areas. The area file is opened first, so that a missing area
// file leaves any earlier listing alone.
#include "areas/list_areas.h"

#include "platform/text_stream.h"

#include <string>

void list_areas(const AreaKind& kind) {
    RecordStream areas = open_area_file(kind, OpenMode::Read);
    TextStream listing =
        open_text_stream(kind.listing_file_name, OpenMode::Write,
                         {kind.listing_open_error_text, kind.listing_write_error_text});
    AreaRecord record;
    std::size_t area_number = 0;
    while (!at_end_of_file(areas)) {
        const bool whole = read_record(areas, record_bytes(kind, record));
        ++area_number;
        if (!whole || is_empty_area(record))
            continue;
        write_text_line(listing, std::to_string(area_number) + " " + area_name(kind, record));
    }
    close_text(listing);
    close_records(areas);
}
