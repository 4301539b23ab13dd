// Reading an area's name out of its record.
#include "areas/area_file.h"

#include <algorithm>

std::string_view area_name(const AreaKind& kind, AreaRecord record) {
    // A length byte may claim more than the record holds; nothing past the record is read.
    const std::size_t room = kind.record_size - name_offset;
    const std::size_t length = std::min<std::size_t>(record[name_length_offset], room);
    const auto* start = record.data() + name_offset;
    return std::string_view(reinterpret_cast<const char*>(start), length);
}

bool is_empty_area(AreaRecord record) {
    return record[name_length_offset] == 0;
}
