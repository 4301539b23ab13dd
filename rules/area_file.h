// The two area file kinds and what the tool knows of their records: the record size and where
// the area name lies. Every operation takes an AreaKind; the kinds differ only in the values of
// their table row.
#pragma once

#include "rules/basic_types.h"

#if ZELMOR_HOSTED
#include "platform/system.h"
#endif

struct AreaKind {
    TextView command_word;
    // The command word as operators are shown it, in the usage and in the hints.
    TextView command_name;
    size_t record_size;
    TextView area_file_name;
    TextView work_file_name;
    // Earlier versions wrote the new area file here; a stale one is removed.
    TextView new_file_name;
    TextView sorted_list_file_name;
    TextView listing_file_name;
    TextView open_error_text;
    TextView read_error_text;
    TextView range_error_text;
    // What the host's range error leaves unsaid for the kind, added to the line after it.
    TextView range_error_note;
    TextView reading_progress_text;
    TextView sorting_progress_text;
    TextView writing_progress_text;
    TextView replace_error_text;
    TextView listing_open_error_text;
    TextView listing_write_error_text;
};

extern const AreaKind message_areas;
extern const AreaKind file_areas;

// Both kinds, in the order the front end tries their command words.
ItemView<const AreaKind* const> area_kinds();

// The kind whose command word equals the (already folded) word, or nullptr.
const AreaKind* find_area_kind(TextView word);

// An operation carried out, or only previewed: every check made and every change told, and no
// file touched.
enum class Preview { Off, On };

// 65535 as an upper area stands for the last area of the file.
constexpr uint16_t last_area_marker = 65535;

// Area numbers are 16-bit, and 65535 stands for "the last area", so a file holds at most this.
constexpr size_t most_areas = 65534;

constexpr size_t largest_record_size = 224;
constexpr size_t name_length_offset = 4;
constexpr size_t name_offset = 5;

// A whole record, as its raw bytes of the kind's record size where they lie: the tool reads
// nothing in it but the name.
using AreaRecord = ItemView<const unsigned char>;

// The record's name, as a view into the record: as many bytes as its length byte gives, cut at
// the record's end. Both are asked of every record of a file, so they are made where they are
// asked.
inline TextView area_name(const AreaKind& kind, AreaRecord record) {
    // A length byte may claim more than the record holds; nothing past the record is read.
    const size_t room = kind.record_size - name_offset;
    const size_t length = smaller<size_t>(record[name_length_offset], room);
    return TextView(reinterpret_cast<const char*>(record.data() + name_offset), length);
}

inline bool is_empty_area(AreaRecord record) {
    return record[name_length_offset] == 0;
}

// Which refusal of a range past the file's last area a line follows (rules/range_texts.h):
// after the host's range error, the kind's note is added.
enum class RangeReport { Plain, HostRangeError };

// The shared texts of the work file, the same for both kinds; the new area file, made beside
// the area file, is a work file too.
inline constexpr TextView work_file_open_error_text = "Error opening temp file";
inline constexpr TextView work_file_write_error_text = "Error writing temp file";

// Areas that lie one after the other in memory: the first `count` whole records from `data`.
struct AreaRecords {
    const unsigned char* data = nullptr;
    size_t count = 0;
    size_t record_size = 0;
};

// Area `index`, counted from 0.
inline AreaRecord record_at(const AreaRecords& areas, size_t index) {
    return {areas.data + index * areas.record_size, areas.record_size};
}

#if ZELMOR_HOSTED

// The area file as read: its bytes, of which the first `count` whole records are its areas.
struct AreaFileContent {
    FileBytes bytes;
    size_t count = 0;
    size_t record_size = 0;
};

inline AreaRecords records_of(const AreaFileContent& areas) {
    return {areas.bytes.data, areas.count, areas.record_size};
}

inline AreaRecord record_at(const AreaFileContent& areas, size_t index) {
    return record_at(records_of(areas), index);
}

#endif
