// The Windows side of the system services: formed paths are already native, the console streams
// are switched to binary, FlushFileBuffers and MoveFileExW carry files and renames to the disk,
// and error codes read as they do on Linux, so operators see the same reports on both systems.
#include "platform/system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

struct SystemErrorMapping {
    DWORD system_error;
    int error_code;
};

// The codes of the system calls made here, as the C library would have set them.
constexpr SystemErrorMapping system_error_mappings[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_NETWORK_ACCESS_DENIED, EACCES},
    {ERROR_CURRENT_DIRECTORY, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_INVALID_NAME, EINVAL},
};

struct ErrorDescription {
    int error_code;
    const char* text;
};

// The Windows C library words some codes differently from Linux ("Not enough space" for an
// exhausted memory); these are the Linux texts of every code a file operation can meet.
constexpr ErrorDescription error_descriptions[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EIO, "Input/output error"},
    {EBADF, "Bad file descriptor"},
    {EAGAIN, "Resource temporarily unavailable"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {ENFILE, "Too many open files in system"},
    {EMFILE, "Too many open files"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {EROFS, "Read-only file system"},
    {EPIPE, "Broken pipe"},
    {ENAMETOOLONG, "File name too long"},
    {ENOTEMPTY, "Directory not empty"},
};

int error_code_of(DWORD system_error) {
    for (const SystemErrorMapping& mapping : system_error_mappings) {
        if (mapping.system_error == system_error)
            return mapping.error_code;
    }
    return EIO;
}

// Sets errno from the failure of the last system call, so that the report describes it.
bool fail_with_system_error() {
    errno = error_code_of(::GetLastError());
    return false;
}

// Paths are in the same code page in which the C library opens them.
std::wstring wide_path(const std::string& path) {
    const int size = ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

} // namespace

// In text mode the C library would turn each line feed we print into CR LF a second time.
void prepare_standard_streams() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

std::string native_path(std::string_view formed_path) {
    return std::string(formed_path);
}

std::string describe_error_code(int code) {
    if (code == 0)
        return "Error 0";
    for (const ErrorDescription& description : error_descriptions) {
        if (description.error_code == code)
            return description.text;
    }
    return std::strerror(code);
}

bool flush_to_disk(std::FILE* file) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    return ::FlushFileBuffers(handle) != 0 || fail_with_system_error();
}

// Write-through makes the move return only once it has reached the disk.
RenameOutcome rename_over(const std::string& from_native_path, const std::string& to_native_path) {
    const std::wstring from = wide_path(from_native_path);
    const std::wstring to = wide_path(to_native_path);
    if (from.empty() || to.empty()) {
        errno = EINVAL;
        return RenameOutcome::NotRenamed;
    }
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        fail_with_system_error();
        return RenameOutcome::NotRenamed;
    }
    return RenameOutcome::Renamed;
}

void* allocate_block(std::size_t size) {
    return std::malloc(size);
}
