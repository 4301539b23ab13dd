// Opening, writing and closing files, every step checked and reported where it fails.
#include "platform/file_handle.h"

#include "platform/report.h"
#include "platform/system.h"

#include <cerrno>
#include <utility>

namespace {
constexpr std::size_t stream_buffer_size = 64 * 1024;
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : stream(std::exchange(other.stream, nullptr)), native_path(std::move(other.native_path)),
      texts(other.texts), buffer(std::move(other.buffer)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    std::swap(stream, other.stream);
    std::swap(native_path, other.native_path);
    std::swap(texts, other.texts);
    std::swap(buffer, other.buffer);
    return *this;
}

// Only reached on paths that have already failed or read-only files: every file that was
// written is closed with close_file, which checks the result.
FileHandle::~FileHandle() {
    if (stream != nullptr)
        std::fclose(stream);
}

FileHandle open_file(std::string_view formed_path, OpenMode mode, FailureTexts texts) {
    FileHandle file;
    file.native_path = native_path(formed_path);
    file.texts = texts;
    errno = 0;
    file.stream = std::fopen(file.native_path.c_str(), mode == OpenMode::Read ? "rb" : "wb");
    if (file.stream == nullptr)
        report_error(texts.open_failure);
    // If the larger buffer is refused the stream keeps its own; only speed is lost.
    file.buffer.resize(stream_buffer_size);
    std::setvbuf(file.stream, file.buffer.data(), _IOFBF, file.buffer.size());
    return file;
}

void write_bytes(FileHandle& file, const void* data, std::size_t size) {
    // An empty block may have no memory behind it at all, which fwrite must not be handed.
    if (size == 0)
        return;
    errno = 0;
    if (std::fwrite(data, 1, size, file.stream) != size)
        report_error(file.texts.access_failure);
}

std::size_t file_size_in_bytes(FileHandle& file) {
    std::FILE* stream = file.stream;
    errno = 0;
    const long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0)
        report_error(file.texts.access_failure);
    const long end = std::ftell(stream);
    if (end < 0 || std::fseek(stream, here, SEEK_SET) != 0)
        report_error(file.texts.access_failure);
    return static_cast<std::size_t>(end);
}

void close_file(FileHandle& file) {
    std::FILE* stream = std::exchange(file.stream, nullptr);
    errno = 0;
    if (std::fclose(stream) != 0)
        report_error(file.texts.access_failure);
}

void delete_file(std::string_view formed_path, std::string_view failure_text) {
    errno = 0;
    if (std::remove(native_path(formed_path).c_str()) != 0)
        report_error(failure_text);
}
