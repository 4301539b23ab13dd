// Record reads, writes and rewinds with the end-of-file rule the operations rely on.
#include "platform/record_stream.h"

#include "platform/report.h"

#include <cerrno>
#include <cstring>

// A stream joins an open file to a record size, a staging buffer of that size and an end flag.
// read_record fills staging through read_records and copies out only a complete record, while
// writes go straight to the file. A short read raises the flag and a rewind lowers it.
RecordStream open_record_stream(std::string_view formed_path, std::size_t record_size,
                                OpenMode mode, FailureTexts texts) {
    RecordStream records;
    records.file = open_file(formed_path, mode, texts);
    records.record_size = record_size;
    records.staging.resize(record_size);
    return records;
}

bool read_records(RecordStream& records, std::span<unsigned char> buffer) {
    errno = 0;
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), records.file.stream);
    // A read that ends exactly at the last byte still succeeds; the next one gets 0 bytes and sets
    // at_end.
    if (got == buffer.size())
        return true;
    if (std::ferror(records.file.stream) != 0)
        report_error(records.file.texts.access_failure);
    records.at_end = true;
    errno = 0;
    return false;
}

bool read_record(RecordStream& records, std::span<unsigned char> buffer) {
    if (!read_records(records, records.staging))
        return false;
    std::memcpy(buffer.data(), records.staging.data(), records.record_size);
    return true;
}

bool at_end_of_file(const RecordStream& records) {
    return records.at_end;
}

void write_record(RecordStream& records, std::span<const unsigned char> buffer) {
    // The length is record_size, not the span's own, so the span must cover a whole record.
    write_bytes(records.file, buffer.data(), records.record_size);
}

void rewind_records(RecordStream& records) {
    errno = 0;
    if (std::fseek(records.file.stream, 0, SEEK_SET) != 0)
        report_error(records.file.texts.access_failure);
    // fseek leaves the stream's error flag standing, and read_records tests it.
    std::clearerr(records.file.stream);
    records.at_end = false;
}

std::size_t file_size_in_bytes(RecordStream& records) {
    return file_size_in_bytes(records.file);
}

void close_records(RecordStream& records) {
    close_file(records.file);
}
