// The POSIX side of the system services: backslashes of formed paths become directory
// separators; every file is reached relative to a folder held open, through the descriptor
// calls, so that no link is followed where a name is made, no link is followed that somebody
// else planted, and no FIFO is waited on.
#include "platform/system.h"

#include "platform/report.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sstream>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>

// POSIX streams never translate line ends. A reader that has gone away must make our write
// fail, so that the tool can say so and stop in its own way.
void prepare_standard_streams() {
    std::signal(SIGPIPE, SIG_IGN);
    // A file size limit likewise makes the write that crosses it fail ("File too large").
    std::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> read_command_words(int argument_count, const char* const* arguments) {
    std::vector<std::string> words;
    for (int index = 1; index < argument_count; ++index)
        words.emplace_back(arguments[index]);
    return words;
}

VariableOutcome read_environment(const char* name, std::string& value) {
    const char* found = std::getenv(name);
    if (found == nullptr)
        return VariableOutcome::Unset;
    value = found;
    return VariableOutcome::Set;
}

const std::string_view console_line_end = "\n";

// Asked of standard output itself rather than of errno, which a later call may have set: a
// pipe's writing end shows an error once no reader is left, a socket or terminal whose other
// end went away a hang-up; a full device or disk shows neither.
bool standard_output_reader_left() {
    pollfd output = {.fd = STDOUT_FILENO, .events = POLLOUT, .revents = 0};
    return ::poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP)) != 0;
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

// The cause of the call that has just failed.
static SystemError last_error() {
    return error_of(errno);
}

// No error where the call succeeded, else the cause it gave.
static SystemError checked(bool succeeded) {
    return succeeded ? no_error : last_error();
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
            .changed = static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 +
                       status.st_ctim.tv_nsec,
            .links = static_cast<std::uint64_t>(status.st_nlink),
            .mode = static_cast<unsigned>(status.st_mode & 07777),
            .owner = status.st_uid,
            .group = status.st_gid};
}

static int descriptor_of(const SystemFolder& folder) {
    return descriptor_of(folder.handle);
}

SystemError open_folder(const std::string& path, SystemFolder& folder) {
    const int descriptor = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return last_error();
    folder.handle.value = descriptor;
    folder.path = path;
    return no_error;
}

namespace {
// As many links as the kernel itself follows in one path.
constexpr int most_links = 40;

// A walk along a path: the folder reached so far, and what is left to follow.
struct LinkWalk {
    const SystemFolder* searched = nullptr;
    SystemFolder own;
    bool in_searched = true;
    std::string rest;
    int links = 0;
};
} // namespace

static int walk_folder(const LinkWalk& walk) {
    return walk.in_searched ? descriptor_of(*walk.searched) : descriptor_of(walk.own);
}

static const std::string& walk_path(const LinkWalk& walk) {
    return walk.in_searched ? walk.searched->path : walk.own.path;
}

static SystemError enter_folder(LinkWalk& walk, int descriptor, std::string path) {
    if (descriptor < 0)
        return last_error();
    SystemFolder next;
    next.handle.value = descriptor;
    next.path = std::move(path);
    walk.own = std::move(next);
    walk.in_searched = false;
    return no_error;
}

// The next part of the rest into `part`, the leading separator of an absolute link restarting
// at the root; ENOENT where nothing is left.
static SystemError next_part(LinkWalk& walk, std::string& part) {
    while (!walk.rest.empty()) {
        if (walk.rest.front() == '/') {
            walk.rest.erase(0, walk.rest.find_first_not_of('/'));
            const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (const SystemError error = enter_folder(walk, root, "/"))
                return error;
            continue;
        }
        const std::size_t slash = walk.rest.find('/');
        part = walk.rest.substr(0, slash);
        walk.rest.erase(0, slash == std::string::npos ? walk.rest.size() : slash);
        walk.rest.erase(0, walk.rest.find_first_not_of('/'));
        if (part != ".")
            return no_error;
        if (walk.rest.empty())
            return no_error;
    }
    return error_of(ENOENT);
}

static Result<FindOutcome> find_failed(SystemError error) {
    return {FindOutcome::Failed, error};
}

static Result<FindOutcome> found_outcome(FindOutcome outcome) {
    return {outcome, no_error};
}

// The link itself is opened and looked at through its own descriptor, so that the link whose
// owner is checked is the link that is read.
static Result<FindOutcome> follow_link(LinkWalk& walk, const std::string& part, FoundFile& found) {
    const int folder = walk_folder(walk);
    const std::string link_path = path_in(walk_path(walk), part);
    SystemFile link;
    link.value = ::openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat link_status {};
    struct stat folder_status {};
    if (link.value < 0 || ::fstat(descriptor_of(link), &link_status) != 0 ||
        ::fstat(folder, &folder_status) != 0)
        return find_failed(last_error());
    found.link_path = link_path;
    found.link_owner = link_status.st_uid;
    if (!S_ISLNK(link_status.st_mode))
        return found_outcome(FindOutcome::Found);
    if (link_status.st_uid != ::geteuid() && link_status.st_uid != folder_status.st_uid)
        return found_outcome(FindOutcome::UntrustedLink);
    if (++walk.links > most_links)
        return find_failed(error_of(ELOOP));
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(descriptor_of(link), "", target.data(), target.size());
    if (length < 0)
        return find_failed(last_error());
    if (static_cast<std::size_t>(length) >= target.size())
        return find_failed(error_of(ENAMETOOLONG));
    target.resize(static_cast<std::size_t>(length));
    walk.rest = walk.rest.empty() ? target : target + "/" + walk.rest;
    return found_outcome(FindOutcome::Found);
}

static Result<FindOutcome> found_at(LinkWalk& walk, const std::string& part, FoundFile& found) {
    found.in_searched_folder = walk.in_searched;
    if (!walk.in_searched)
        found.folder = std::move(walk.own);
    found.name = part;
    return found_outcome(FindOutcome::Found);
}

// Enters the folder that the part names; one swapped for a link in the meantime goes back on
// the rest, to be looked at again.
static SystemError enter_next_folder(LinkWalk& walk, const std::string& part) {
    const int next =
        ::openat(walk_folder(walk), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ELOOP) {
        walk.rest = walk.rest.empty() ? part : part + "/" + walk.rest;
        return no_error;
    }
    return enter_folder(walk, next, path_in(walk_path(walk), part));
}

Result<FindOutcome> find_file(const SystemFolder& folder, const std::string& name,
                              FoundFile& found) {
    LinkWalk walk;
    walk.searched = &folder;
    walk.rest = name;
    found = FoundFile{};
    for (;;) {
        std::string part;
        if (const SystemError error = next_part(walk, part))
            return find_failed(error);
        struct stat status {};
        if (::fstatat(walk_folder(walk), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return find_failed(last_error());
        if (S_ISLNK(status.st_mode)) {
            const Result<FindOutcome> followed = follow_link(walk, part, found);
            if (followed.outcome != FindOutcome::Found)
                return followed;
            continue;
        }
        if (walk.rest.empty())
            return found_at(walk, part, found);
        if (const SystemError error = enter_next_folder(walk, part))
            return find_failed(error);
    }
}

SystemError open_for_reading(const SystemFolder& folder, const std::string& name,
                             SystemFile& file) {
    const int descriptor = ::openat(descriptor_of(folder), name.c_str(),
                                    O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return last_error();
    file.value = descriptor;
    return no_error;
}

SystemError identify_file(const SystemFile& file, FileIdentity& identity) {
    struct stat status {};
    if (::fstat(descriptor_of(file), &status) != 0)
        return last_error();
    identity = identity_of(status);
    return no_error;
}

SystemError identify_name(const SystemFolder& folder, const std::string& name,
                          FileIdentity& identity) {
    struct stat status {};
    if (::fstatat(descriptor_of(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return last_error();
    identity = identity_of(status);
    return no_error;
}

// A folder held only to reach names by is opened again to be read or synced.
static int open_readable(const SystemFolder& folder) {
    return ::openat(descriptor_of(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

static void add_names(const char* entries, std::size_t size, std::vector<std::string>& names) {
    for (std::size_t offset = 0; offset < size;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
        offset += entry->d_reclen;
    }
}

// Read with getdents64, which tells a failure by its result: readdir tells it only by an errno
// that it leaves as it was at the end of the folder.
SystemError list_names(const SystemFolder& folder, std::vector<std::string>& names) {
    SystemFile listing;
    listing.value = open_readable(folder);
    if (listing.value < 0)
        return last_error();
    alignas(dirent64) std::array<char, 32 * 1024> entries;
    for (;;) {
        const ssize_t got = ::getdents64(descriptor_of(listing), entries.data(), entries.size());
        if (got < 0)
            return last_error();
        if (got == 0)
            return no_error;
        add_names(entries.data(), static_cast<std::size_t>(got), names);
    }
}

unsigned running_user() {
    return ::geteuid();
}

SystemError may_write(const SystemFolder& folder, const std::string& name,
                      const FileIdentity& identity) {
    // The superuser passes every permission check, so only the mode can say "read-only".
    const bool writable = ::geteuid() == 0 ? (identity.mode & 0222) != 0
                                           : ::faccessat(descriptor_of(folder), name.c_str(), W_OK,
                                                         AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    return writable ? no_error : error_of(EACCES);
}

// The superuser passes the permission check; a read-only file system still says so.
Result<FolderAccess> may_write_folder(const SystemFolder& folder) {
    if (::faccessat(descriptor_of(folder), ".", W_OK, AT_EACCESS) == 0)
        return {FolderAccess::Writable, no_error};
    return {FolderAccess::NotWritable, last_error()};
}

bool others_may_write_folder(const FileIdentity& folder) {
    return (folder.mode & 0022) != 0;
}

Result<LockOutcome> try_lock(SystemFile& file) {
    if (::flock(descriptor_of(file), LOCK_EX | LOCK_NB) == 0)
        return {LockOutcome::Locked, no_error};
    if (errno == EWOULDBLOCK)
        return {LockOutcome::Busy, no_error};
    return {LockOutcome::Failed, last_error()};
}

// The lock is kept through the rename here (release_before_rename), so waiting is safe.
Result<LockOutcome> lock_for_update(SystemFile& file) {
    constexpr int attempts = 50;
    constexpr auto pause = std::chrono::milliseconds(20);
    Result<LockOutcome> locked = try_lock(file);
    for (int attempt = 1; attempt < attempts && locked.outcome == LockOutcome::Busy; ++attempt) {
        std::this_thread::sleep_for(pause);
        locked = try_lock(file);
    }
    return locked;
}

// The process that holds the lock, from the system's table of locks ("1: FLOCK ADVISORY
// WRITE 1234 08:01:5678 0 EOF": the pid, then the device as major:minor in hex and the inode).
static std::string holder_in_lock_table(const FileIdentity& identity) {
    std::ifstream table("/proc/locks");
    char device[32];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", ::major(identity.device),
                  ::minor(identity.device), static_cast<unsigned long long>(identity.serial));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string number, type, advice, access, process, where;
        if (fields >> number >> type >> advice >> access >> process >> where && where == device &&
            process != "-1")
            return process;
    }
    return {};
}

std::string lock_holder(const FileIdentity& identity) {
    const std::string process = holder_in_lock_table(identity);
    if (process.empty())
        return {};
    std::ifstream name_file("/proc/" + process + "/comm");
    std::string name;
    std::getline(name_file, name);
    return name.empty() ? "process " + process : "process " + process + " (" + name + ")";
}

// POSIX renames over an open file, so the lock is kept until the process ends.
bool release_before_rename(SystemFile&) {
    return false;
}

namespace {
// A name the run is making, in a buffer of its own so that the fault handler needs no memory
// taken for it. `noted` is set last and taken first, so that the handler only ever sees a whole
// entry, and only one of a failure's stop and the handler removes it.
struct NameInProgress {
    std::atomic<bool> noted{false};
    int folder = -1;
    std::array<char, NAME_MAX + 1> name{};
};

static_assert(std::atomic<bool>::is_always_lock_free, "the fault handler reads the entries");

// A run makes at most a new file and an undo at once.
std::array<NameInProgress, 4> names_in_progress;
} // namespace

void note_name_in_progress(const SystemFolder& folder, const std::string& name) {
    if (name.size() > NAME_MAX)
        return;
    for (NameInProgress& entry : names_in_progress) {
        if (entry.noted.load())
            continue;
        std::memcpy(entry.name.data(), name.c_str(), name.size() + 1);
        entry.folder = descriptor_of(folder);
        entry.noted.store(true);
        return;
    }
}

void drop_name_in_progress(const SystemFolder& folder, const std::string& name) {
    for (NameInProgress& entry : names_in_progress) {
        if (entry.noted.load() && entry.folder == descriptor_of(folder) &&
            name == entry.name.data())
            entry.noted.store(false);
    }
}

// Only calls that are safe in a signal handler: the removal of each name through the
// descriptor of its folder. The last noted first: a run's old content under its private name
// goes before its new file, since the old content's name alone, without the new file's, tells a
// later run that the commit was made.
void remove_names_in_progress() {
    for (auto entry = names_in_progress.rbegin(); entry != names_in_progress.rend(); ++entry) {
        if (entry->noted.exchange(false))
            ::unlinkat(entry->folder, entry->name.data(), 0);
    }
}

// Cutting a mapped file short turns every later look at the lost pages into a fault: the run
// reports it and removes what it made, as for any failure before its commit, with only the
// calls that are safe in a signal handler. After the commit the work stands, and a failure
// reported then would have the operator run the command again.
static void stop_on_lost_bytes(int) {
    const bool done = work_is_done();
    const std::string_view text = done ? lost_file_after_work_text : lost_file_text;
    constexpr std::string_view mark = "Zelmor: ";
    [[maybe_unused]] ssize_t written = ::write(2, mark.data(), mark.size());
    written = ::write(2, text.data(), text.size());
    written = ::write(2, "\n", 1);
    if (done)
        ::_exit(static_cast<int>(ExitStatus::Success));
    written = ::write(2, mark.data(), mark.size());
    written = ::write(2, lost_file_next_step.data(), lost_file_next_step.size());
    written = ::write(2, "\n", 1);
    remove_names_in_progress();
    ::_exit(static_cast<int>(ExitStatus::Failure));
}

FileBytes::~FileBytes() {
    if (data != nullptr)
        ::munmap(const_cast<unsigned char*>(data), size);
}

SystemError map_file(SystemFile& file, std::size_t size, FileBytes& bytes) {
    if (size == 0)
        return no_error;
    std::signal(SIGBUS, stop_on_lost_bytes);
    // Not populated at once: the pages come as they are first read, by whichever thread reads
    // them.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor_of(file), 0);
    if (mapped == MAP_FAILED)
        return last_error();
    bytes.data = static_cast<const unsigned char*>(mapped);
    bytes.size = size;
    return no_error;
}

SystemError read_some(SystemFile& file, void* data, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t read = ::read(descriptor_of(file), data, size);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return last_error();
        got = static_cast<std::size_t>(read);
        return no_error;
    }
}

Result<CreateOutcome> create_new_file(const SystemFolder& folder, const std::string& name,
                                      SystemFile& file) {
    const int descriptor = ::openat(descriptor_of(folder), name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        file.value = descriptor;
        return {CreateOutcome::Created, no_error};
    }
    if (errno == EEXIST)
        return {CreateOutcome::NameTaken, no_error};
    return {CreateOutcome::Failed, last_error()};
}

SystemError write_at(SystemFile& file, std::uint64_t offset, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t put = ::pwrite(descriptor_of(file), bytes, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return last_error();
        bytes += put;
        offset += static_cast<std::uint64_t>(put);
        size -= static_cast<std::size_t>(put);
    }
    return no_error;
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
static SystemError give_owner(int descriptor, const FileIdentity& old, Ownership& ownership) {
    ownership = Ownership::Kept;
    if (::fchown(descriptor, old.owner, old.group) == 0)
        return no_error;
    if (errno != EPERM)
        return last_error();
    ownership = Ownership::GroupKept;
    if (::fchown(descriptor, static_cast<uid_t>(-1), old.group) == 0)
        return no_error;
    if (errno != EPERM)
        return last_error();
    ownership = Ownership::NotKept;
    return no_error;
}

namespace {
constexpr const char* access_list_attribute = "system.posix_acl_access";
} // namespace

static bool is_access_list(std::string_view name) {
    return name == access_list_attribute;
}

// The names of the file's extended attributes, each ended by a zero byte; none where the file
// system keeps none.
static SystemError attribute_names(int descriptor, std::string& names) {
    for (;;) {
        const ssize_t size = ::flistxattr(descriptor, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? no_error : last_error();
        names.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(descriptor, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return no_error;
        }
        if (errno != ERANGE)
            return last_error();
    }
}

static SystemError attribute_value(int descriptor, const char* name, std::string& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(descriptor, name, nullptr, 0);
        if (size < 0)
            return last_error();
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(descriptor, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return no_error;
        }
        if (errno != ERANGE)
            return last_error();
    }
}

static Result<MetadataOutcome> metadata_given() {
    return {MetadataOutcome::Given, no_error};
}

static Result<MetadataOutcome> metadata_failed(SystemError error) {
    return {MetadataOutcome::Failed, error};
}

static Result<MetadataOutcome> access_list_not_carried(SystemError error) {
    return {MetadataOutcome::AccessListNotCarried, error};
}

// Carries one attribute over as the system stores it; one the running user may not set (a
// trusted or security one) is left out, but the access control list may not be.
static SystemError carry_attribute(int from, int to, const char* name) {
    std::string value;
    if (const SystemError error = attribute_value(from, name, value))
        return is_access_list(name) ? error : no_error;
    if (::fsetxattr(to, name, value.data(), value.size(), 0) == 0)
        return no_error;
    return is_access_list(name) ? last_error() : no_error;
}

// Carries every attribute over.
static Result<MetadataOutcome> carry_attributes(int from, int to) {
    std::string names;
    if (const SystemError error = attribute_names(from, names))
        return metadata_failed(error);
    bool carried_access_list = false;
    for (std::size_t start = 0; start < names.size();) {
        const char* name = names.c_str() + start;
        start += std::strlen(name) + 1;
        if (const SystemError error = carry_attribute(from, to, name))
            return access_list_not_carried(error);
        carried_access_list = carried_access_list || is_access_list(name);
    }
    // A folder's default list is inherited by every file made in it; the new file must not
    // have one that the old file did not.
    if (!carried_access_list && ::fremovexattr(to, access_list_attribute) != 0 &&
        errno != ENODATA && errno != ENOTSUP)
        return access_list_not_carried(last_error());
    return metadata_given();
}

Result<MetadataOutcome> give_metadata(SystemFile& file, const SystemFile& old_file,
                                      const FileIdentity& old, Ownership& ownership) {
    const int descriptor = descriptor_of(file);
    // Until the owner is given away, the running user holds the file with the old owner's
    // permissions only: nobody else can reach it.
    if (::fchmod(descriptor, old.mode & 0700) != 0)
        return metadata_failed(last_error());
    if (const SystemError error = give_owner(descriptor, old, ownership))
        return metadata_failed(error);
    const Result<MetadataOutcome> attributes =
        carry_attributes(descriptor_of(old_file), descriptor);
    if (attributes.outcome != MetadataOutcome::Given)
        return attributes;
    mode_t mode = old.mode;
    // A file that is not the old owner's keeps no set-id bits; one in a group of the running
    // user's own grants that group no more than the old file granted everyone. With an access
    // list, the group's bits are its mask, which the old mode gives back as it was.
    if (ownership != Ownership::Kept)
        mode &= 0777;
    if (ownership == Ownership::NotKept)
        mode = (mode & ~mode_t{0070}) | (mode & (mode << 3) & 0070);
    if (::fchmod(descriptor, mode) != 0)
        return metadata_failed(last_error());
    return metadata_given();
}

static bool running_user_in_group(gid_t group) {
    if (::getegid() == group)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.end();
}

OwnershipGrant may_give_ownership(const FileIdentity& identity) {
    if (::geteuid() == 0)
        return OwnershipGrant::Givable;
    const bool owner = identity.owner == ::geteuid();
    const bool group = running_user_in_group(identity.group);
    if (owner && group)
        return OwnershipGrant::Givable;
    if (owner)
        return OwnershipGrant::GroupNotGivable;
    return group ? OwnershipGrant::OwnerNotGivable : OwnershipGrant::NeitherGivable;
}

SystemError give_usual_mode(SystemFile& file) {
    // The mask can only be read by setting it; nothing else runs in between.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return checked(::fchmod(descriptor_of(file), 0666 & ~mask) == 0);
}

std::string owner_name(unsigned owner) {
    const passwd* entry = ::getpwuid(owner);
    if (entry == nullptr || entry->pw_name == nullptr)
        return "user " + std::to_string(owner);
    return entry->pw_name;
}

std::string group_name(unsigned group) {
    const struct group* entry = ::getgrgid(group);
    if (entry == nullptr || entry->gr_name == nullptr)
        return std::to_string(group);
    return entry->gr_name;
}

SystemError flush_file_to_disk(SystemFile& file) {
    return checked(::fsync(descriptor_of(file)) == 0);
}

SystemError close_system_file(SystemFile& file) {
    const int descriptor = static_cast<int>(std::exchange(file.value, -1));
    return checked(::close(descriptor) == 0);
}

SystemError link_file(const SystemFolder& from_folder, const std::string& existing_name,
                      const SystemFolder& to_folder, const std::string& new_name) {
    return checked(::linkat(descriptor_of(from_folder), existing_name.c_str(),
                            descriptor_of(to_folder), new_name.c_str(), 0) == 0);
}

SystemError rename_file(const SystemFolder& folder, const std::string& from_name,
                        const std::string& to_name) {
    return checked(::renameat(descriptor_of(folder), from_name.c_str(), descriptor_of(folder),
                              to_name.c_str()) == 0);
}

// A rename is only durable once the folder that holds the name has reached the disk too. Some
// file systems cannot sync a folder at all; the rename is then as durable as they make it.
static SystemError flush_folder_to_disk(const SystemFolder& folder) {
    SystemFile readable;
    readable.value = open_readable(folder);
    if (readable.value < 0)
        return last_error();
    const bool synced =
        ::fsync(descriptor_of(readable)) == 0 || errno == EINVAL || errno == ENOTSUP;
    const SystemError sync_error = synced ? no_error : last_error();
    const SystemError close_error = close_system_file(readable);
    return sync_error ? sync_error : close_error;
}

Result<RenameOutcome> rename_over(const SystemFolder& folder, const std::string& from_name,
                                  const std::string& to_name) {
    if (const SystemError error = rename_file(folder, from_name, to_name))
        return {RenameOutcome::NotRenamed, error};
    if (const SystemError error = flush_folder_to_disk(folder))
        return {RenameOutcome::RenamedNotDurable, error};
    return {RenameOutcome::Renamed, no_error};
}

SystemError remove_file(const SystemFolder& folder, const std::string& name) {
    return checked(::unlinkat(descriptor_of(folder), name.c_str(), 0) == 0);
}

// A block of whole huge pages, aligned to them, is given them where the system has them: one
// fault then makes 2 MB ready where 512 would. Each is touched here, once, so that the threads
// that fill the block side by side find it there. Where the system gives none, the touch costs
// one small page.
constexpr std::size_t huge_page_size = 2 * 1024 * 1024;

void* take_fresh_block(std::size_t size) {
#ifdef MADV_HUGEPAGE
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (size >= huge_page_size - page && size <= SIZE_MAX - huge_page_size) {
        const std::size_t whole_pages = (size + page - 1) / page * page;
        void* block = nullptr;
        if (::posix_memalign(&block, huge_page_size, whole_pages) != 0)
            return nullptr;
        const std::size_t huge_part = whole_pages / huge_page_size * huge_page_size;
        if (::madvise(block, huge_part, MADV_HUGEPAGE) != 0)
            return block;
        for (std::size_t offset = 0; offset < huge_part; offset += huge_page_size)
            static_cast<volatile unsigned char*>(block)[offset] = 0;
        return block;
    }
#endif
    return std::malloc(size);
}

// The processors the process may run on (its affinity), not all those the machine has: a
// process held to one processor gains nothing from threads.
std::size_t usable_processor_count() {
#ifdef __linux__
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (::sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&usable));
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::size_t>(online) : 1;
}

std::uint64_t name_salt() {
    static std::uint64_t calls = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(now) ^
           (++calls * 0x9E3779B97F4A7C15u);
}

OutputReader standard_output_reader() {
    return ::isatty(STDOUT_FILENO) == 1 ? OutputReader::Person : OutputReader::Program;
}
