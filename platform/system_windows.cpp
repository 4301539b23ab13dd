// The Windows side of the system services: formed paths are already native, the console streams
// are switched to binary, files are opened with every share mode so that the host's programs can
// go on reading them, created with CREATE_NEW so that no existing name is written through, locked
// with LockFileEx, and put in place with a move that writes through to the disk; error codes read
// as they do on Linux, so operators see the same reports on both systems.
//
// Windows has nothing that stands for the fault of a file cut short under its mapping: an area
// file is read into memory of the tool's own (map_file), so the names in progress are removed
// by the stop with a failure status alone.
#include "platform/system.h"

#include "platform/report.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

#include <aclapi.h>
#include <shellapi.h>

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
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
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
    {ELOOP, "Too many levels of symbolic links"},
};

int error_code_of(DWORD system_error) {
    for (const SystemErrorMapping& mapping : system_error_mappings) {
        if (mapping.system_error == system_error)
            return mapping.error_code;
    }
    return EIO;
}

// The cause of the system call that has just failed.
SystemError last_error() {
    return error_of(error_code_of(::GetLastError()));
}

// No error where the call succeeded, else the cause it gave.
SystemError checked(bool succeeded) {
    return succeeded ? no_error : last_error();
}

// The tool holds paths and words in UTF-8 and the system in UTF-16; they are converted here
// alone, and exactly: a code page's best fit would open another file than the one named.
// Text that is not valid UTF-8 gives no path at all, which the system opens as no file.
std::wstring wide_path(const std::string& path) {
    const int length = static_cast<int>(path.size());
    const int size =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, wide.data(), size);
    return wide;
}

// Refused: half a surrogate pair gives nothing (false), since no UTF-8 names the same file.
// Replaced: it becomes U+FFFD, for a word that is only compared with words of the tool's own.
enum class InvalidText { Refused, Replaced };

bool utf8_of(std::wstring_view wide, InvalidText invalid, std::string& text) {
    text.clear();
    if (wide.empty())
        return true;
    const DWORD flags = invalid == InvalidText::Refused ? WC_ERR_INVALID_CHARS : 0;
    const int length = static_cast<int>(wide.size());
    const int size =
        ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    text.resize(static_cast<std::size_t>(size));
    ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), length, text.data(), size, nullptr, nullptr);
    return true;
}

HANDLE handle_of(const SystemFile& file) {
    return reinterpret_cast<HANDLE>(file.value);
}

// INVALID_HANDLE_VALUE as a number, the same -1 that marks no descriptor on POSIX.
constexpr std::intptr_t no_handle = -1;

bool is_separator(char letter) {
    return letter == '\\' || letter == '/';
}

std::size_t last_separator(const std::string& path) {
    for (std::size_t index = path.size(); index-- > 0;) {
        if (is_separator(path[index]))
            return index;
    }
    return std::string::npos;
}

std::int64_t ticks_of(const FILETIME& time) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.dwHighDateTime) << 32 |
                                     time.dwLowDateTime);
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& information) {
    const bool directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool read_only = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return {.type = directory ? FileType::Directory
                    : link    ? FileType::Other
                              : FileType::Regular,
            .device = information.dwVolumeSerialNumber,
            .serial = static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 |
                      information.nFileIndexLow,
            .size = static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 |
                    information.nFileSizeLow,
            .modified = ticks_of(information.ftLastWriteTime),
            .links = information.nNumberOfLinks,
            .mode = read_only ? 0444u : 0666u,
            .owner = 0,
            .group = 0};
}

SystemError identify_handle(HANDLE handle, FileIdentity& identity) {
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        identity = {};
        return no_error;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(handle, &information) == 0)
        return last_error();
    identity = identity_of(information);
    // The change time is only in the basic information; where even that is missing, the file
    // has none that the tool can tell.
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0)
        identity.changed = basic.ChangeTime.QuadPart;
    return no_error;
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle for looking at a name itself, directories and links included.
HANDLE open_name(const std::string& path, DWORD flags) {
    return ::CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

} // namespace

// In text mode the C library would turn each line feed we print into CR LF a second time.
void prepare_standard_streams() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

// The C library's words went through the code page, whose best fit reads a fullwidth digit as
// a digit; the system's own command line is read instead.
std::vector<std::string> read_command_words(int, const char* const*) {
    int count = 0;
    LPWSTR* const wide_words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide_words == nullptr)
        refuse_for_memory();
    std::vector<std::string> words;
    for (int index = 1; index < count; ++index) {
        std::string word;
        utf8_of(wide_words[index], InvalidText::Replaced, word);
        words.push_back(std::move(word));
    }
    ::LocalFree(wide_words);
    return words;
}

// The C library's copy of the environment is in the code page; the system's is read instead.
VariableOutcome read_environment(const char* name, std::string& value) {
    const std::wstring wide_name = wide_path(name);
    std::wstring wide(64, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), wide.data(),
                                                     static_cast<DWORD>(wide.size()));
        if (size == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return VariableOutcome::Unset;
        if (size < wide.size()) {
            wide.resize(size);
            break;
        }
        wide.resize(size);
    }
    return utf8_of(wide, InvalidText::Refused, value) ? VariableOutcome::Set
                                                      : VariableOutcome::Unreadable;
}

// The console's text is the DOS text the host's tools have always written there.
const std::string_view console_line_end = "\r\n";

// The failed write's own code, read before any other call: a pipe whose reader went away, or
// that is being closed, as the system and Wine give it; the C library's errno says little
// there (EINVAL). Only a pipe at standard output has a reader to lose.
bool standard_output_reader_left() {
    const DWORD error = ::GetLastError();
    const bool pipe_gone = errno == EPIPE || error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
                           error == ERROR_PIPE_NOT_CONNECTED;
    return pipe_gone && ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE;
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

std::string folder_of(const std::string& path) {
    const std::size_t separator = last_separator(path);
    if (separator == std::string::npos)
        return ".";
    // The root of a drive keeps its separator: "C:\\" is a folder, "C:" is not the same one.
    if (separator == 0 || (separator == 2 && path[1] == ':'))
        return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

std::string name_of(const std::string& path) {
    const std::size_t separator = last_separator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string path_in(const std::string& folder, const std::string& name) {
    if (!folder.empty() && is_separator(folder.back()))
        return folder + name;
    return folder + "\\" + name;
}

SystemFile::SystemFile(SystemFile&& other) noexcept
    : value(std::exchange(other.value, no_handle)) {}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
    std::swap(value, other.value);
    return *this;
}

SystemFile::~SystemFile() {
    if (value != no_handle)
        ::CloseHandle(handle_of(*this));
}

static SystemError identify_path(const std::string& path, FileIdentity& identity) {
    const HANDLE handle = open_name(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE)
        return last_error();
    const SystemError error = identify_handle(handle, identity);
    ::CloseHandle(handle);
    return error;
}

static std::string path_of(const SystemFolder& folder, const std::string& name) {
    return path_in(folder.path, name);
}

// The folder is held without leave to delete it, so that it cannot be renamed or removed while
// the run works in it; names are joined to its path, the nearest the system comes to reaching
// them through the handle.
SystemError open_folder(const std::string& path, SystemFolder& folder) {
    const HANDLE handle = ::CreateFileW(wide_path(path).c_str(), FILE_LIST_DIRECTORY,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return last_error();
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(handle, &information) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::CloseHandle(handle);
        // As the system says of a path that runs through a file.
        return error_of(ENOENT);
    }
    folder.handle.value = reinterpret_cast<std::intptr_t>(handle);
    folder.path = path;
    return no_error;
}

// The system gives the final path with a prefix of its own; a drive path without it is what
// the rest of the tool forms.
static SystemError resolve_path(const std::string& path, std::string& resolved) {
    const HANDLE handle = open_name(path, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return last_error();
    wchar_t final_path[MAX_PATH * 4];
    const DWORD length = ::GetFinalPathNameByHandleW(handle, final_path, MAX_PATH * 4,
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(handle);
    resolved = path;
    if (length == 0 || length >= MAX_PATH * 4)
        return no_error;
    std::wstring wide(final_path, length);
    if (wide.starts_with(L"\\\\?\\") && wide.size() > 6 && wide[5] == L':')
        wide.erase(0, 4);
    std::string narrow;
    if (wide.empty() || wide.starts_with(L"\\\\") || !utf8_of(wide, InvalidText::Refused, narrow))
        return no_error;
    resolved = narrow;
    return no_error;
}

namespace {
// Another run's replacement of a file, which here is no single step, leaves its name missing for
// a moment: a name that is not there is looked for again for a short while before it is called
// missing.
constexpr int missing_name_looks = 20;
constexpr DWORD missing_name_wait_milliseconds = 5;
} // namespace

template <typename Look> static SystemError look_while_missing(Look look) {
    for (int looked = 1;; ++looked) {
        const SystemError error = look();
        if (!error || error.code != ENOENT || looked == missing_name_looks)
            return error;
        ::Sleep(missing_name_wait_milliseconds);
    }
}

// Making a symbolic link takes a privilege on Windows, so a link is followed as the system
// follows it: the name is resolved to the file it finally names, in that file's own folder.
Result<FindOutcome> find_file(const SystemFolder& folder, const std::string& name,
                              FoundFile& found) {
    found = FoundFile{};
    found.name = name;
    const std::string path = path_of(folder, name);
    FileIdentity identity;
    if (const SystemError error = look_while_missing([&] { return identify_path(path, identity); }))
        return {FindOutcome::Failed, error};
    std::string resolved;
    if (resolve_path(path, resolved) || resolved == path)
        return {FindOutcome::Found, no_error};
    found.link_path = path;
    if (const SystemError error = open_folder(folder_of(resolved), found.folder))
        return {FindOutcome::Failed, error};
    found.in_searched_folder = false;
    found.name = name_of(resolved);
    return {FindOutcome::Found, no_error};
}

SystemError open_for_reading(const SystemFolder& folder, const std::string& name,
                             SystemFile& file) {
    const std::wstring path = wide_path(path_of(folder, name));
    return look_while_missing([&] {
        const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return last_error();
        file.value = reinterpret_cast<std::intptr_t>(handle);
        return no_error;
    });
}

SystemError identify_file(const SystemFile& file, FileIdentity& identity) {
    return identify_handle(handle_of(file), identity);
}

SystemError identify_name(const SystemFolder& folder, const std::string& name,
                          FileIdentity& identity) {
    return identify_path(path_of(folder, name), identity);
}

SystemError list_names(const SystemFolder& folder, std::vector<std::string>& names) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(wide_path(path_of(folder, "*")).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return last_error();
    do {
        const std::wstring wide = entry.cFileName;
        if (wide == L"." || wide == L"..")
            continue;
        // A name that is no Unicode text cannot be named back, so it is left where it is.
        std::string narrow;
        if (!utf8_of(wide, InvalidText::Refused, narrow))
            continue;
        names.push_back(narrow);
    } while (::FindNextFileW(search, &entry) != 0);
    ::FindClose(search);
    return no_error;
}

unsigned running_user() {
    return 0;
}

SystemError may_write(const SystemFolder&, const std::string&, const FileIdentity& identity) {
    return (identity.mode & 0222) != 0 ? no_error : error_of(EACCES);
}

// Whether a folder takes new names rests on its access control list, which only the making of
// a file tells for sure.
Result<FolderAccess> may_write_folder(const SystemFolder&) {
    return {FolderAccess::Unknown, no_error};
}

bool others_may_write_folder(const FileIdentity&) {
    return false;
}

// A range far past the end of any area file: the lock excludes other runs of the tool without
// keeping the host's programs from the records.
Result<LockOutcome> try_lock(SystemFile& file) {
    OVERLAPPED range{};
    range.Offset = 0xFFFFFFFEu;
    range.OffsetHigh = 0x7FFFFFFFu;
    if (::LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &range) != 0)
        return {LockOutcome::Locked, no_error};
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return {LockOutcome::Busy, no_error};
    return {LockOutcome::Failed, last_error()};
}

// Taken at once or not at all: the lock is let go just before the rename, so a run that waited
// for it would take it from a run about to commit, and find the file changed under it.
Result<LockOutcome> lock_for_update(SystemFile& file) {
    const Result<LockOutcome> locked = try_lock(file);
    if (locked.outcome == LockOutcome::Busy)
        return {LockOutcome::BusyNotWaitedFor, no_error};
    return locked;
}

// Windows does not tell who holds a lock.
std::string lock_holder(const FileIdentity&) {
    return {};
}

// Windows will not replace a file that is held open, so the lock goes first; a run that takes
// it in that moment finds, before its own rename, that the file is no longer the one it read.
bool release_before_rename(SystemFile& file) {
    ::CloseHandle(handle_of(file));
    file.value = no_handle;
    return true;
}

SystemError read_some(SystemFile& file, void* data, std::size_t size, std::size_t& got) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD read = 0;
    if (::ReadFile(handle_of(file), data, piece, &read, nullptr) == 0)
        return last_error();
    got = read;
    return no_error;
}

// Reads exactly `size` bytes; a file that ends first is a failure no system call explains.
static SystemError read_exactly(SystemFile& file, void* data, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        std::size_t got = 0;
        if (const SystemError error = read_some(file, bytes, size, got))
            return error;
        if (got == 0)
            return unexplained_failure;
        bytes += got;
        size -= got;
    }
    return no_error;
}

FileBytes::~FileBytes() {
    std::free(const_cast<unsigned char*>(data));
}

// Read into memory of the tool's own: a mapping would keep the host's programs from replacing
// or cutting the file while it is in use.
SystemError map_file(SystemFile& file, std::size_t size, FileBytes& bytes) {
    if (size == 0)
        return no_error;
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    if (block == nullptr)
        return error_of(ENOMEM);
    if (const SystemError error = read_exactly(file, block, size)) {
        std::free(block);
        return error;
    }
    bytes.data = block;
    bytes.size = size;
    return no_error;
}

Result<CreateOutcome> create_new_file(const SystemFolder& folder, const std::string& name,
                                      SystemFile& file) {
    // WRITE_DAC, so that the new file can be given the old one's access list.
    const HANDLE handle =
        ::CreateFileW(wide_path(path_of(folder, name)).c_str(), GENERIC_WRITE | WRITE_DAC, 0,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        file.value = reinterpret_cast<std::intptr_t>(handle);
        return {CreateOutcome::Created, no_error};
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        return {CreateOutcome::NameTaken, no_error};
    return {CreateOutcome::Failed, last_error()};
}

SystemError write_at(SystemFile& file, std::uint64_t offset, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        place.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD put = 0;
        if (::WriteFile(handle_of(file), bytes, piece, &put, &place) == 0)
            return last_error();
        bytes += put;
        offset += put;
        size -= put;
    }
    return no_error;
}

// Windows has no call that only starts the writing; the sync does it all.
void start_writing_back(SystemFile&, std::uint64_t, std::uint64_t) {}

// The old file's own access list, or the folder's inherited entries where the old file took its
// list from its folder: the new file then lets in exactly the users the old one did.
static SystemError copy_access_list(HANDLE file, HANDLE old_file) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = ::GetSecurityInfo(old_file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, &list, nullptr, &descriptor);
    if (read != ERROR_SUCCESS)
        return error_of(error_code_of(read));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool protected_list =
        ::GetSecurityDescriptorControl(descriptor, &control, &revision) != 0 &&
        (control & SE_DACL_PROTECTED) != 0;
    const SECURITY_INFORMATION given =
        DACL_SECURITY_INFORMATION | (protected_list ? PROTECTED_DACL_SECURITY_INFORMATION
                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD written =
        ::SetSecurityInfo(file, SE_FILE_OBJECT, given, nullptr, nullptr, list, nullptr);
    ::LocalFree(descriptor);
    return written == ERROR_SUCCESS ? no_error : error_of(error_code_of(written));
}

// The old file's attributes (hidden, system, archive); the times are left as they are.
static SystemError copy_attributes(HANDLE file, HANDLE old_file) {
    BY_HANDLE_FILE_INFORMATION old{};
    if (::GetFileInformationByHandle(old_file, &old) == 0)
        return last_error();
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = old.dwFileAttributes &
                           (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return checked(::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0);
}

// The owner stays the running user's, as Windows gives it: giving a file away takes a privilege
// an operator seldom has, and the access list, not the owner, says who may use the file.
Result<MetadataOutcome> give_metadata(SystemFile& file, const SystemFile& old_file,
                                      const FileIdentity&, Ownership& ownership) {
    ownership = Ownership::Kept;
    if (const SystemError error = copy_access_list(handle_of(file), handle_of(old_file)))
        return {MetadataOutcome::AccessListNotCarried, error};
    if (const SystemError error = copy_attributes(handle_of(file), handle_of(old_file)))
        return {MetadataOutcome::Failed, error};
    return {MetadataOutcome::Given, no_error};
}

// A new file takes the security its folder gives it, which is what it has already.
SystemError give_usual_mode(SystemFile&) {
    return no_error;
}

std::string owner_name(unsigned owner) {
    return "user " + std::to_string(owner);
}

std::string group_name(unsigned group) {
    return std::to_string(group);
}

// The new file is the running user's, as every file it makes, and inherits its folder's
// permissions: no owner is given, so none can be refused.
OwnershipGrant may_give_ownership(const FileIdentity&) {
    return OwnershipGrant::NotCarried;
}

SystemError flush_file_to_disk(SystemFile& file) {
    return checked(::FlushFileBuffers(handle_of(file)) != 0);
}

SystemError close_system_file(SystemFile& file) {
    const HANDLE handle = handle_of(file);
    file.value = no_handle;
    return checked(::CloseHandle(handle) != 0);
}

SystemError link_file(const SystemFolder& from_folder, const std::string& existing_name,
                      const SystemFolder& to_folder, const std::string& new_name) {
    return checked(::CreateHardLinkW(wide_path(path_of(to_folder, new_name)).c_str(),
                                     wide_path(path_of(from_folder, existing_name)).c_str(),
                                     nullptr) != 0);
}

// Another run that opens the area file to find it locked holds it open for a moment, and
// Windows moves no file over one that is held open: the move is tried again for a short while
// before its refusal counts.
static bool move_over(const std::wstring& from, const std::wstring& to, DWORD flags) {
    constexpr int attempts = 100;
    constexpr DWORD pause_milliseconds = 10;
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(), flags) != 0)
            return true;
        const DWORD error = ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            attempt == attempts) {
            ::SetLastError(error);
            return false;
        }
        ::Sleep(pause_milliseconds);
    }
}

SystemError rename_file(const SystemFolder& folder, const std::string& from_name,
                        const std::string& to_name) {
    return checked(move_over(wide_path(path_of(folder, from_name)),
                             wide_path(path_of(folder, to_name)), MOVEFILE_REPLACE_EXISTING));
}

// The move with write-through returns only once the rename has reached the disk, which is the
// durability that rename_over promises; the new file keeps the security and attributes that
// give_metadata gave it.
Result<RenameOutcome> rename_over(const SystemFolder& folder, const std::string& from_name,
                                  const std::string& to_name) {
    const std::wstring from = wide_path(path_of(folder, from_name));
    const std::wstring to = wide_path(path_of(folder, to_name));
    if (from.empty() || to.empty())
        return {RenameOutcome::NotRenamed, error_of(EINVAL)};
    if (!move_over(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {RenameOutcome::NotRenamed, last_error()};
    return {RenameOutcome::Renamed, no_error};
}

SystemError remove_file(const SystemFolder& folder, const std::string& name) {
    return checked(::DeleteFileW(wide_path(path_of(folder, name)).c_str()) != 0);
}

namespace {
// A name the run is making, as the path that removes it.
struct NameInProgress {
    bool noted = false;
    std::wstring path;
};

// A run makes at most a new file and an undo at once.
std::array<NameInProgress, 4> names_in_progress;
} // namespace

void note_name_in_progress(const SystemFolder& folder, const std::string& name) {
    for (NameInProgress& entry : names_in_progress) {
        if (entry.noted)
            continue;
        entry.path = wide_path(path_of(folder, name));
        entry.noted = true;
        return;
    }
}

void drop_name_in_progress(const SystemFolder& folder, const std::string& name) {
    const std::wstring path = wide_path(path_of(folder, name));
    for (NameInProgress& entry : names_in_progress) {
        if (entry.noted && entry.path == path)
            entry.noted = false;
    }
}

// The last noted first: a run's old content under its private name goes before its new file,
// since the old content's name alone, without the new file's, tells a later run that the commit
// was made.
void remove_names_in_progress() {
    for (auto entry = names_in_progress.rbegin(); entry != names_in_progress.rend(); ++entry) {
        if (std::exchange(entry->noted, false))
            ::DeleteFileW(entry->path.c_str());
    }
}

// Windows gives fresh pages cheaply enough as they are touched.
void* take_fresh_block(std::size_t size) {
    return std::malloc(size);
}

// The processors the process may run on (its affinity), not all those the machine has.
std::size_t usable_processor_count() {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask) != 0 &&
        process_mask != 0) {
        std::size_t count = 0;
        for (; process_mask != 0; process_mask &= process_mask - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO information{};
    ::GetSystemInfo(&information);
    return information.dwNumberOfProcessors > 0 ? information.dwNumberOfProcessors : 1;
}

std::uint64_t name_salt() {
    static std::uint64_t calls = 0;
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    return (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40) ^
           static_cast<std::uint64_t>(counter.QuadPart) ^ (++calls * 0x9E3779B97F4A7C15u);
}

// The system counts NUL among the terminals too; names shown by the rule cost nothing there.
OutputReader standard_output_reader() {
    return _isatty(_fileno(stdout)) != 0 ? OutputReader::Person : OutputReader::Program;
}
