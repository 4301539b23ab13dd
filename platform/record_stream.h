// Fixed-size record streams over a binary file. A read yields true only for a whole record; a
// read that finds no whole record leaves the buffer as it was and is the only thing that sets
// the end-of-file indicator, so a loop that tests the indicator before each read makes N + 1
// reads on a file of N records.
#pragma once

#include "platform/file_handle.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

struct RecordStream {
    FileHandle file;
    std::size_t record_size = 0;
    bool at_end = false;
    // A short record must not overwrite the caller's buffer, so each read lands here first.
    std::vector<unsigned char> staging;
};

RecordStream open_record_stream(std::string_view formed_path, std::size_t record_size,
                                OpenMode mode, FailureTexts texts);

// A read error (not the end of the file) is reported with the stream's access-failure text.
bool read_record(RecordStream& records, std::span<unsigned char> buffer);

bool at_end_of_file(const RecordStream& records);

void write_record(RecordStream& records, std::span<const unsigned char> buffer);

void rewind_records(RecordStream& records);

// The size of the open file in bytes; reported and stopped when it cannot be found.
std::size_t file_size_in_bytes(RecordStream& records);

void close_records(RecordStream& records);

// Reads as many whole records as the buffer holds in one go; true only when all of them were
// there. Unlike read_record, a short read may leave part of the buffer overwritten, so it is for
// callers that give up on one. A read error is reported as for read_record.
bool read_records(RecordStream& records, std::span<unsigned char> buffer);
