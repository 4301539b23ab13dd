// The POSIX side of the system services: backslashes of formed paths become directory
// separators, fsync carries files and renames to the disk.
#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// POSIX streams never translate line ends.
void prepare_standard_streams() {}

std::string native_path(std::string_view formed_path) {
    std::string path(formed_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string describe_error_code(int code) {
    if (code == 0)
        return "Error 0";
    return std::strerror(code);
}

bool flush_to_disk(std::FILE* file) {
    return ::fsync(::fileno(file)) == 0;
}

static std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// A rename is only durable once the directory that holds the name has reached the disk too.
static bool flush_directory_to_disk(const std::string& directory) {
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return false;
    // Some file systems cannot sync a directory at all; the rename is then as durable as
    // they make it.
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int sync_error = errno;
    if (::close(descriptor) != 0 && synced)
        return false;
    errno = synced ? 0 : sync_error;
    return synced;
}

RenameOutcome rename_over(const std::string& from_native_path, const std::string& to_native_path) {
    if (std::rename(from_native_path.c_str(), to_native_path.c_str()) != 0)
        return RenameOutcome::NotRenamed;
    if (!flush_directory_to_disk(directory_of(to_native_path)))
        return RenameOutcome::RenamedNotDurable;
    return RenameOutcome::Renamed;
}

void* allocate_block(std::size_t size) {
    constexpr std::size_t large_page = 2 * 1024 * 1024;
    if (size < 4 * large_page)
        return std::malloc(size);
    const std::size_t rounded = (size + large_page - 1) / large_page * large_page;
    void* block = std::aligned_alloc(large_page, rounded);
#ifdef MADV_HUGEPAGE
    // Only advice: where the system has no large pages the block is simply made of small ones.
    if (block != nullptr)
        ::madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}
