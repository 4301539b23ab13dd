// The POSIX side of the system services: backslashes of formed paths become directory
// separators; files are opened, created, locked and renamed through the descriptor calls, so
// that no link is followed where a name is made and no FIFO is waited on.
#include "platform/system.h"

#include "platform/report.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// POSIX streams never translate line ends. A reader that has gone away must make our write
// fail, so that the tool can say so and stop in its own way.
void prepare_standard_streams() {
    std::signal(SIGPIPE, SIG_IGN);
}

std::string native_path(std::string_view formed_path) {
    std::string path(formed_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string path_in(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::string describe_error_code(int code) {
    if (code == 0)
        return "Error 0";
    return std::strerror(code);
}

SystemFile::SystemFile(SystemFile&& other) noexcept : value(std::exchange(other.value, -1)) {}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
    std::swap(value, other.value);
    return *this;
}

SystemFile::~SystemFile() {
    if (value >= 0)
        ::close(static_cast<int>(value));
}

static int descriptor_of(const SystemFile& file) {
    return static_cast<int>(file.value);
}

static FileType type_of(mode_t mode) {
    if (S_ISREG(mode))
        return FileType::Regular;
    return S_ISDIR(mode) ? FileType::Directory : FileType::Other;
}

static FileIdentity identity_of(const struct stat& status) {
    return {.type = type_of(status.st_mode),
            .device = static_cast<std::uint64_t>(status.st_dev),
            .serial = static_cast<std::uint64_t>(status.st_ino),
            .size = static_cast<std::uint64_t>(status.st_size),
            .modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                        status.st_mtim.tv_nsec,
            .links = static_cast<std::uint64_t>(status.st_nlink),
            .mode = static_cast<unsigned>(status.st_mode & 07777),
            .owner = status.st_uid,
            .group = status.st_gid};
}

bool open_for_reading(const std::string& path, SystemFile& file) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    file.value = descriptor;
    return true;
}

bool identify_file(const SystemFile& file, FileIdentity& identity) {
    struct stat status {};
    if (::fstat(descriptor_of(file), &status) != 0)
        return false;
    identity = identity_of(status);
    return true;
}

bool identify_path(const std::string& path, FileIdentity& identity) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return false;
    identity = identity_of(status);
    return true;
}

bool resolve_path(const std::string& path, std::string& resolved) {
    char* full = ::realpath(path.c_str(), nullptr);
    if (full == nullptr)
        return false;
    resolved = full;
    std::free(full);
    return true;
}

bool may_write(const std::string& path, const FileIdentity& identity) {
    // The superuser passes every permission check, so only the mode can say "read-only".
    const bool writable = ::geteuid() == 0
                              ? (identity.mode & 0222) != 0
                              : ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    if (!writable)
        errno = EACCES;
    return writable;
}

LockOutcome lock_for_update(SystemFile& file) {
    if (::flock(descriptor_of(file), LOCK_EX | LOCK_NB) == 0)
        return LockOutcome::Locked;
    return errno == EWOULDBLOCK ? LockOutcome::Busy : LockOutcome::Failed;
}

// POSIX renames over an open file, so the lock is kept until the process ends.
bool release_before_rename(SystemFile&) {
    return false;
}

// Cutting a mapped file short turns every later look at the lost pages into a fault: the run
// reports it and removes what it made, as for any failure before its commit.
static void stop_on_lost_bytes(int) {
    stop_on_lost_file();
}

FileBytes::~FileBytes() {
    if (data != nullptr)
        ::munmap(const_cast<unsigned char*>(data), size);
}

bool map_file(SystemFile& file, std::size_t size, FileBytes& bytes) {
    if (size == 0)
        return true;
    std::signal(SIGBUS, stop_on_lost_bytes);
    // Populated at once: one call makes the whole mapping instead of a fault per page.
    void* mapped =
        ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor_of(file), 0);
    if (mapped == MAP_FAILED)
        return false;
    bytes.data = static_cast<const unsigned char*>(mapped);
    bytes.size = size;
    return true;
}

bool read_some(SystemFile& file, void* data, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t read = ::read(descriptor_of(file), data, size);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        got = static_cast<std::size_t>(read);
        return true;
    }
}

CreateOutcome create_new_file(const std::string& path, NewFileAccess access, SystemFile& file) {
    const mode_t mode = access == NewFileAccess::OwnerOnly ? 0600 : 0666;
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0)
        return errno == EEXIST ? CreateOutcome::NameTaken : CreateOutcome::Failed;
    file.value = descriptor;
    return CreateOutcome::Created;
}

bool write_at(SystemFile& file, std::uint64_t offset, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t put = ::pwrite(descriptor_of(file), bytes, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return false;
        bytes += put;
        offset += static_cast<std::uint64_t>(put);
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Linux starts the writing with sync_file_range; other systems leave it to the sync.
void start_writing_back(SystemFile& file, std::uint64_t offset, std::uint64_t size) {
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(descriptor_of(file), static_cast<off_t>(offset), static_cast<off_t>(size),
                      SYNC_FILE_RANGE_WRITE);
#else
    static_cast<void>(file);
    static_cast<void>(offset);
    static_cast<void>(size);
#endif
}

// Whose the file is to be: the old owner and group where the running user may give them,
// else the old group alone, else the file stays the running user's.
static bool give_owner(int descriptor, const FileIdentity& old, Ownership& ownership) {
    ownership = Ownership::Kept;
    if (::fchown(descriptor, old.owner, old.group) == 0)
        return true;
    if (errno != EPERM)
        return false;
    ownership = Ownership::GroupKept;
    if (::fchown(descriptor, static_cast<uid_t>(-1), old.group) == 0)
        return true;
    if (errno != EPERM)
        return false;
    ownership = Ownership::NotKept;
    return true;
}

bool give_metadata(SystemFile& file, const FileIdentity& old, Ownership& ownership) {
    const int descriptor = descriptor_of(file);
    // Until the owner is given away, the running user holds the file with the old owner's
    // permissions only: nobody else can reach it.
    if (::fchmod(descriptor, old.mode & 0700) != 0 || !give_owner(descriptor, old, ownership))
        return false;
    mode_t mode = old.mode;
    // A file that is not the old owner's keeps no set-id bits; one in a group of the running
    // user's own grants that group no more than the old file granted everyone.
    if (ownership != Ownership::Kept)
        mode &= 0777;
    if (ownership == Ownership::NotKept)
        mode = (mode & ~mode_t{0070}) | (mode & (mode << 3) & 0070);
    return ::fchmod(descriptor, mode) == 0;
}

std::string owner_name(unsigned owner) {
    const passwd* entry = ::getpwuid(owner);
    if (entry == nullptr || entry->pw_name == nullptr)
        return "user " + std::to_string(owner);
    return entry->pw_name;
}

bool flush_file_to_disk(SystemFile& file) {
    return ::fsync(descriptor_of(file)) == 0;
}

bool close_system_file(SystemFile& file) {
    const int descriptor = static_cast<int>(std::exchange(file.value, -1));
    return ::close(descriptor) == 0;
}

bool link_file(const std::string& existing_path, const std::string& new_path) {
    return ::linkat(AT_FDCWD, existing_path.c_str(), AT_FDCWD, new_path.c_str(), 0) == 0;
}

bool rename_file(const std::string& from_path, const std::string& to_path) {
    return ::rename(from_path.c_str(), to_path.c_str()) == 0;
}

// A rename is only durable once the directory that holds the name has reached the disk too.
static bool flush_directory_to_disk(const std::string& directory) {
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

RenameOutcome rename_over(const std::string& from_path, const std::string& to_path) {
    if (!rename_file(from_path, to_path))
        return RenameOutcome::NotRenamed;
    if (!flush_directory_to_disk(folder_of(to_path)))
        return RenameOutcome::RenamedNotDurable;
    return RenameOutcome::Renamed;
}

bool remove_file(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::size_t processor_count() {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::size_t>(online) : 1;
}

namespace {
struct ThreadTask {
    void (*work)(void*, std::size_t);
    void* context;
    std::size_t part;
};

void* run_task(void* task) {
    const ThreadTask& to_do = *static_cast<ThreadTask*>(task);
    to_do.work(to_do.context, to_do.part);
    return nullptr;
}
} // namespace

void run_in_parallel(std::size_t parts, void (*work)(void* context, std::size_t part),
                     void* context) {
    constexpr std::size_t most_threads = 64;
    std::array<pthread_t, most_threads> threads{};
    std::array<ThreadTask, most_threads> tasks{};
    std::array<bool, most_threads> started{};
    for (std::size_t part = 1; part < parts && part < most_threads; ++part) {
        tasks[part] = {work, context, part};
        started[part] = ::pthread_create(&threads[part], nullptr, run_task, &tasks[part]) == 0;
    }
    for (std::size_t part = 0; part < parts; ++part) {
        if (part == 0 || part >= most_threads || !started[part])
            work(context, part);
    }
    for (std::size_t part = 1; part < parts && part < most_threads; ++part) {
        if (started[part])
            ::pthread_join(threads[part], nullptr);
    }
}

std::uint64_t name_salt() {
    static std::uint64_t calls = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(now) ^
           (++calls * 0x9E3779B97F4A7C15u);
}
