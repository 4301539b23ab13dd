// The file handle that the record and text streams share: opening by formed path, checked
// writes and a checked close, each reporting its failure with the text its opener gave.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

enum class OpenMode { Read, Write };

// The report texts of one open file: for a failed open, and for any later failure to read,
// write, flush or close it.
struct FailureTexts {
    std::string_view open_failure;
    std::string_view access_failure;
};

// Owns an open stdio stream. Files are always opened in binary mode: the text streams make
// their own line ends, so nothing is translated twice.
struct FileHandle {
    std::FILE* stream = nullptr;
    std::string native_path;
    FailureTexts texts;
    // The stream's buffer, larger than the default: area files run to megabytes.
    std::vector<char> buffer;

    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle();
};

// Opens the file at a formed path (see system.h); a failure is reported and stops the program.
FileHandle open_file(std::string_view formed_path, OpenMode mode, FailureTexts texts);

// Writes all the bytes or reports the failure and stops.
void write_bytes(FileHandle& file, const void* data, std::size_t size);

// The size of the open file in bytes; reported and stopped when it cannot be found.
std::size_t file_size_in_bytes(FileHandle& file);

// Flushes the stream's buffer and closes it, reporting any failure and stopping.
void close_file(FileHandle& file);

// Deletes the file at a formed path, reporting a failure with the given text and stopping.
void delete_file(std::string_view formed_path, std::string_view failure_text);
