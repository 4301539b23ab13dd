// Reading an area's name out of its record.
#include "areas/area_file.h"

#include <algorithm>

std::span<unsigned char> record_bytes(const AreaKind& kind, AreaRecord& record) {
    return std::span(record.bytes).first(kind.record_size);
}

std::span<const unsigned char> record_bytes(const AreaKind& kind, const AreaRecord& record) {
    return std::span(record.bytes).first(kind.record_size);
}

std::string_view area_name_view(const AreaKind& kind, std::span<const unsigned char> record) {
    // A length byte may claim more than the record holds; nothing past the record is read.
    const std::size_t room = kind.record_size - name_offset;
    const std::size_t length = std::min<std::size_t>(record[name_length_offset], room);
    const auto* start = record.data() + name_offset;
    return std::string_view(reinterpret_cast<const char*>(start), length);
}

std::string_view area_name_view(const AreaKind& kind, const AreaRecord& record) {
    return area_name_view(kind, record_bytes(kind, record));
}

std::string area_name(const AreaKind& kind, const AreaRecord& record) {
    return std::string(area_name_view(kind, record));
}

bool is_empty_area(std::span<const unsigned char> record) {
    return record[name_length_offset] == 0;
}

bool is_empty_area(const AreaRecord& record) {
    return record.bytes[name_length_offset] == 0;
}
