// An interposing library for the fault tests, loaded into the real executable with LD_PRELOAD.
// It numbers every file operation on a path in one directory, or on a name relative to that
// directory's descriptor (opens, reads, writes, seeks, flushes, syncs, closes, maps, locks,
// owner, mode and attribute changes, links, renames, exchanges, deletes), logs each
// before it happens, and makes the chosen one fail with a plausible error code, or kills the
// process just before it. A rename of a file that was written after its last sync is logged
// with the word "unsynced", so that a test can prove the new content reached the disk first.
//
// Environment: ZELMOR_FAULT_DIRECTORY (the watched directory), ZELMOR_FAULT_LOG (a file that
// receives one line per operation), ZELMOR_FAULT_AT and ZELMOR_KILL_AT (1-based operation
// numbers), and ZELMOR_CHANGE_AT with ZELMOR_CHANGE_FILE: just before that operation, another
// program writes the named file of the directory in place (its first byte, unchanged), as a
// host would; with ZELMOR_CUT_AT it cuts the named file to nothing instead; with
// ZELMOR_SWITCH_AT it points the link ZELMOR_SWITCH_LINK at ZELMOR_SWITCH_TO; and
// ZELMOR_NO_LINKS makes every hard link fail as on a file system without them.
// Operations on other paths, and on the console, pass through uncounted.
//
// Memory is counted apart from the files, from the start of main: every malloc, calloc, realloc
// and aligned allocation (operator new takes its memory from malloc) is numbered, logged to
// ZELMOR_ALLOCATION_LOG with its size, and ZELMOR_ALLOCATION_FAIL_AT makes that one return
// nothing, as when memory runs out. What the runtime takes before main is no run's to answer for.
//
// Streams are caught at the stdio level: the C library's own stdio writes reach the kernel
// through internal calls that no interposer sees.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr int most_watched = 64;

struct Name {
    char text[64] = {};
};

struct Watched {
    FILE* stream = nullptr;
    int descriptor = -1;
    bool read_only = false;
    Name name;
};

// A file written since its last sync, by name, so that a rename of it can be told apart.
struct Dirty {
    Name name;
    bool used = false;
};

struct State {
    bool ready = false;
    const char* directory = nullptr;
    std::size_t directory_length = 0;
    int log = -1;
    long fault_at = 0;
    long kill_at = 0;
    long change_at = 0;
    long cut_at = 0;
    long switch_at = 0;
    const char* change_file = nullptr;
    const char* switch_link = nullptr;
    const char* switch_to = nullptr;
    long count = 0;
    Watched watched[most_watched];
    Dirty dirty[most_watched];
};

State state;

template <typename Function> Function next_definition(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

long number_from(const char* variable) {
    const char* value = std::getenv(variable);
    return value == nullptr ? 0 : std::strtol(value, nullptr, 10);
}

void set_up() {
    if (state.ready)
        return;
    state.ready = true;
    state.directory = std::getenv("ZELMOR_FAULT_DIRECTORY");
    if (state.directory != nullptr)
        state.directory_length = std::strlen(state.directory);
    state.fault_at = number_from("ZELMOR_FAULT_AT");
    state.kill_at = number_from("ZELMOR_KILL_AT");
    state.change_at = number_from("ZELMOR_CHANGE_AT");
    state.cut_at = number_from("ZELMOR_CUT_AT");
    state.change_file = std::getenv("ZELMOR_CHANGE_FILE");
    state.switch_at = number_from("ZELMOR_SWITCH_AT");
    state.switch_link = std::getenv("ZELMOR_SWITCH_LINK");
    state.switch_to = std::getenv("ZELMOR_SWITCH_TO");
    using Open = int (*)(const char*, int, ...);
    if (const char* log = std::getenv("ZELMOR_FAULT_LOG"))
        state.log = next_definition<Open>("open")(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
}

// The file name within the watched directory, "." for the directory itself, or nullptr.
const char* watched_name(const char* path) {
    set_up();
    // The working folder opened by a relative name.
    static char working[4096];
    if (path != nullptr && std::strcmp(path, ".") == 0 && ::getcwd(working, sizeof working))
        path = working;
    if (state.directory == nullptr || path == nullptr ||
        std::strncmp(path, state.directory, state.directory_length) != 0)
        return nullptr;
    const char* rest = path + state.directory_length;
    if (*rest == '\0')
        return ".";
    if (*rest != '/' || std::strchr(rest + 1, '/') != nullptr)
        return nullptr;
    return rest + 1;
}

Watched* find_descriptor(int descriptor);

// A name relative to a folder descriptor: in the watched directory when the descriptor is that
// directory's, or when the name is an absolute path into it.
const char* watched_name_at(int folder, const char* path) {
    set_up();
    if (path == nullptr)
        return nullptr;
    if (path[0] == '/')
        return watched_name(path);
    const Watched* entry = find_descriptor(folder);
    if (entry == nullptr || std::strcmp(entry->name.text, ".") != 0 ||
        std::strchr(path, '/') != nullptr)
        return nullptr;
    return path;
}

Watched* find_stream(FILE* stream) {
    for (Watched& entry : state.watched) {
        if (stream != nullptr && entry.stream == stream)
            return &entry;
    }
    return nullptr;
}

Watched* find_descriptor(int descriptor) {
    for (Watched& entry : state.watched) {
        if (descriptor >= 0 && entry.descriptor == descriptor)
            return &entry;
    }
    return nullptr;
}

void watch(FILE* stream, int descriptor, bool read_only, const char* name) {
    for (Watched& entry : state.watched) {
        if (entry.stream == nullptr && entry.descriptor < 0) {
            entry.stream = stream;
            entry.descriptor = descriptor;
            entry.read_only = read_only;
            std::snprintf(entry.name.text, sizeof entry.name.text, "%s", name);
            return;
        }
    }
    std::abort();
}

// Stops watching a stream or descriptor that is being closed; gives the name of its close
// in the log, which tells a file that was only read from one that was written.
const char* forget(Watched& entry) {
    const char* close = entry.read_only ? "close-read-only" : "close";
    entry = Watched{};
    return close;
}

void mark_dirty(const char* name, bool dirty) {
    Dirty* free_slot = nullptr;
    for (Dirty& entry : state.dirty) {
        if (entry.used && std::strcmp(entry.name.text, name) == 0) {
            entry.used = dirty;
            return;
        }
        if (!entry.used && free_slot == nullptr)
            free_slot = &entry;
    }
    if (!dirty)
        return;
    if (free_slot == nullptr)
        std::abort();
    free_slot->used = true;
    std::snprintf(free_slot->name.text, sizeof free_slot->name.text, "%s", name);
}

bool is_dirty(const char* name) {
    for (const Dirty& entry : state.dirty) {
        if (entry.used && std::strcmp(entry.name.text, name) == 0)
            return true;
    }
    return false;
}

// Another program writing the file in place: its first byte again, which moves its time.
void change_file_in_place() {
    using Open = int (*)(const char*, int, ...);
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%s", state.directory, state.change_file);
    const int descriptor = next_definition<Open>("open")(path, O_RDWR);
    unsigned char first = 0;
    if (descriptor < 0 || ::pread(descriptor, &first, 1, 0) != 1 ||
        ::pwrite(descriptor, &first, 1, 0) != 1)
        std::abort();
    using Close = int (*)(int);
    next_definition<Close>("close")(descriptor);
}

void cut_file_short() {
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%s", state.directory, state.change_file);
    if (::truncate(path, 0) != 0)
        std::abort();
}

// Another program pointing a link at another folder, in one step, as an operator switching
// hosts would.
void switch_link() {
    char next[4096];
    std::snprintf(next, sizeof next, "%s.switching", state.switch_link);
    using Rename = int (*)(const char*, const char*);
    if (::symlink(state.switch_to, next) != 0 ||
        next_definition<Rename>("rename")(next, state.switch_link) != 0)
        std::abort();
}

// Counts and logs one operation; true when it is the one to fail. Kills before the chosen one.
bool operation(const char* what, const char* name, const char* note = "") {
    ++state.count;
    if (state.count == state.change_at && state.change_file != nullptr)
        change_file_in_place();
    if (state.count == state.cut_at && state.change_file != nullptr)
        cut_file_short();
    if (state.count == state.switch_at && state.switch_link != nullptr)
        switch_link();
    if (state.log >= 0) {
        char line[160];
        const int length = std::snprintf(line, sizeof line, "%s %s%s\n", what, name, note);
        if (::write(state.log, line, static_cast<std::size_t>(length)) != length)
            std::abort();
    }
    if (state.count == state.kill_at)
        ::kill(::getpid(), SIGKILL);
    return state.count == state.fault_at;
}

FILE* open_stream(const char* function, const char* path, const char* mode) {
    using Function = FILE* (*)(const char*, const char*);
    const char* name = watched_name(path);
    if (name != nullptr && operation("open", name)) {
        errno = mode[0] == 'r' ? EIO : ENOSPC;
        return nullptr;
    }
    FILE* stream = next_definition<Function>(function)(path, mode);
    if (name != nullptr && stream != nullptr)
        watch(stream, -1, mode[0] == 'r' && std::strchr(mode, '+') == nullptr, name);
    return stream;
}

// A failed stream operation leaves the stream's error indicator set, as a real one does.
void fail_stream(FILE* stream, int code) {
    stream->_flags |= _IO_ERR_SEEN;
    errno = code;
}

int delete_path(const char* function, const char* path) {
    using Function = int (*)(const char*);
    const char* name = watched_name(path);
    if (name != nullptr && operation("delete", name)) {
        errno = EIO;
        return -1;
    }
    return next_definition<Function>(function)(path);
}

// Every open goes through openat underneath, so one definition serves both.
int open_watched(int folder, const char* path, int flags, mode_t mode) {
    using Function = int (*)(int, const char*, int, ...);
    const char* name = folder == AT_FDCWD ? watched_name(path) : watched_name_at(folder, path);
    if (name != nullptr && operation("open", name)) {
        errno = EIO;
        return -1;
    }
    const int descriptor = next_definition<Function>("openat")(folder, path, flags, mode);
    if (name != nullptr && descriptor >= 0)
        watch(nullptr, descriptor, (flags & O_ACCMODE) == O_RDONLY, name);
    return descriptor;
}

// The allocations of the run, counted across its threads.
struct Allocations {
    bool counting = false;
    long fail_at = 0;
    long count = 0;
    int log = -1;
};

Allocations allocations;

// The log is written with the system call itself: the C library's write is interposed here, and
// what it might allocate on its first call would be counted, or would call back in.
void log_allocation(const char* function, std::size_t size) {
    char line[48];
    std::size_t length = 0;
    for (const char* letter = function; *letter != '\0'; ++letter)
        line[length++] = *letter;
    line[length++] = ' ';
    char digits[24];
    std::size_t digit_count = 0;
    do {
        digits[digit_count++] = static_cast<char>('0' + size % 10);
        size /= 10;
    } while (size > 0);
    while (digit_count > 0)
        line[length++] = digits[--digit_count];
    line[length++] = '\n';
    if (::syscall(SYS_write, allocations.log, line, length) != static_cast<long>(length))
        std::abort();
}

// Counts and logs one allocation; true when it is the one to fail.
bool allocation(const char* function, std::size_t size) {
    if (!allocations.counting)
        return false;
    const long number = __atomic_add_fetch(&allocations.count, 1, __ATOMIC_RELAXED);
    if (allocations.log >= 0)
        log_allocation(function, size);
    return number == allocations.fail_at;
}

using Main = int (*)(int, char**, char**);
Main real_main = nullptr;

int counted_main(int argument_count, char** arguments, char** environment) {
    allocations.fail_at = number_from("ZELMOR_ALLOCATION_FAIL_AT");
    using Open = int (*)(const char*, int, ...);
    if (const char* log = std::getenv("ZELMOR_ALLOCATION_LOG"))
        allocations.log = next_definition<Open>("open")(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    allocations.counting = true;
    return real_main(argument_count, arguments, environment);
}

} // namespace

extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

// Entered once, before main: the tool's main is run through counted_main.
int __libc_start_main(Main main, int argument_count, char** arguments, void (*init)(),
                      void (*fini)(), void (*loader_fini)(), void* stack_end) {
    using Function = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
    real_main = main;
    return next_definition<Function>("__libc_start_main")(counted_main, argument_count, arguments,
                                                          init, fini, loader_fini, stack_end);
}

void* malloc(std::size_t size) {
    if (allocation("malloc", size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    if (allocation("calloc", count * size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
    if (allocation("realloc", size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    if (allocation("memalign", size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    if (allocation("aligned_alloc", size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    if (allocation("posix_memalign", size))
        return ENOMEM;
    void* taken = __libc_memalign(alignment, size);
    if (taken == nullptr)
        return ENOMEM;
    *block = taken;
    return 0;
}

FILE* fopen(const char* path, const char* mode) {
    return open_stream("fopen", path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    return open_stream("fopen64", path, mode);
}

std::size_t fread(void* data, std::size_t size, std::size_t count, FILE* stream) {
    using Function = std::size_t (*)(void*, std::size_t, std::size_t, FILE*);
    const Watched* entry = find_stream(stream);
    if (entry != nullptr && operation("read", entry->name.text)) {
        fail_stream(stream, EIO);
        return 0;
    }
    return next_definition<Function>("fread")(data, size, count, stream);
}

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, FILE* stream) {
    using Function = std::size_t (*)(const void*, std::size_t, std::size_t, FILE*);
    const Watched* entry = find_stream(stream);
    if (entry != nullptr && operation("write", entry->name.text)) {
        fail_stream(stream, ENOSPC);
        return 0;
    }
    return next_definition<Function>("fwrite")(data, size, count, stream);
}

int fseek(FILE* stream, long offset, int origin) {
    using Function = int (*)(FILE*, long, int);
    const Watched* entry = find_stream(stream);
    if (entry != nullptr && operation("seek", entry->name.text)) {
        errno = EIO;
        return -1;
    }
    return next_definition<Function>("fseek")(stream, offset, origin);
}

long ftell(FILE* stream) {
    using Function = long (*)(FILE*);
    const Watched* entry = find_stream(stream);
    if (entry != nullptr && operation("tell", entry->name.text)) {
        errno = EIO;
        return -1;
    }
    return next_definition<Function>("ftell")(stream);
}

// A failed flush or close loses what was still buffered, so that a caller who ignored the
// failure would be found out by the content of the file.
int fflush(FILE* stream) {
    using Function = int (*)(FILE*);
    const Watched* entry = find_stream(stream);
    if (entry != nullptr && operation("flush", entry->name.text)) {
        __fpurge(stream);
        fail_stream(stream, ENOSPC);
        return EOF;
    }
    return next_definition<Function>("fflush")(stream);
}

int fclose(FILE* stream) {
    using Function = int (*)(FILE*);
    Watched* entry = find_stream(stream);
    if (entry == nullptr)
        return next_definition<Function>("fclose")(stream);
    const Name name = entry->name;
    const bool fail = operation(forget(*entry), name.text);
    if (fail)
        __fpurge(stream);
    const int result = next_definition<Function>("fclose")(stream);
    if (!fail)
        return result;
    errno = EIO;
    return EOF;
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    return open_watched(AT_FDCWD, path, flags, mode);
}

int fsync(int descriptor) {
    using Function = int (*)(int);
    const Watched* by_descriptor = find_descriptor(descriptor);
    const Watched* by_stream = nullptr;
    for (const Watched& entry : state.watched) {
        if (entry.stream != nullptr && ::fileno(entry.stream) == descriptor)
            by_stream = &entry;
    }
    const Watched* entry = by_descriptor != nullptr ? by_descriptor : by_stream;
    if (entry != nullptr && operation("sync", entry->name.text)) {
        errno = EIO;
        return -1;
    }
    const int result = next_definition<Function>("fsync")(descriptor);
    if (result == 0 && entry != nullptr)
        mark_dirty(entry->name.text, false);
    return result;
}

int close(int descriptor) {
    using Function = int (*)(int);
    Watched* entry = find_descriptor(descriptor);
    if (entry == nullptr)
        return next_definition<Function>("close")(descriptor);
    const Name name = entry->name;
    const bool fail = operation(forget(*entry), name.text);
    const int result = next_definition<Function>("close")(descriptor);
    if (!fail)
        return result;
    errno = EIO;
    return -1;
}

// A rename by paths is a rename relative to the working folder, logged alike.
int rename(const char* from, const char* to) {
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags) {
    using Function = int (*)(int, const char*, int, const char*, int);
    const char* name = watched_name_at(to_directory, to);
    if (name != nullptr && operation("link", name)) {
        errno = EIO;
        return -1;
    }
    // After it is counted, as on a file system without hard links.
    if (name != nullptr && std::getenv("ZELMOR_NO_LINKS") != nullptr) {
        errno = EPERM;
        return -1;
    }
    return next_definition<Function>("linkat")(from_directory, from, to_directory, to, flags);
}

int openat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    return open_watched(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    return open_watched(folder, path, flags, mode);
}

// A listing of the folder closes its descriptor inside the C library, unseen by close.
int closedir(DIR* listing) {
    using Function = int (*)(DIR*);
    if (Watched* entry = find_descriptor(::dirfd(listing)))
        forget(*entry);
    return next_definition<Function>("closedir")(listing);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    using Function = int (*)(int, const char*, int, const char*);
    const char* to_name = watched_name_at(to_folder, to);
    const char* from_name = watched_name_at(from_folder, from);
    const char* name = to_name != nullptr ? to_name : from_name;
    const bool unsynced = from_name != nullptr && is_dirty(from_name);
    if (name != nullptr && operation("rename", name, unsynced ? " unsynced" : "")) {
        errno = EIO;
        return -1;
    }
    const int result = next_definition<Function>("renameat")(from_folder, from, to_folder, to);
    if (result == 0 && from_name != nullptr && unsynced) {
        mark_dirty(from_name, false);
        mark_dirty(name, true);
    }
    return result;
}

// An exchange of two names is logged by the first, the area file's.
int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
    using Function = int (*)(int, const char*, int, const char*, unsigned);
    const char* to_name = watched_name_at(to_folder, to);
    const char* from_name = watched_name_at(from_folder, from);
    const bool exchange = (flags & RENAME_EXCHANGE) != 0;
    const char* name = exchange && from_name != nullptr ? from_name
                       : to_name != nullptr             ? to_name
                                                        : from_name;
    if (name != nullptr && operation(exchange ? "exchange" : "rename", name)) {
        errno = EIO;
        return -1;
    }
    return next_definition<Function>("renameat2")(from_folder, from, to_folder, to, flags);
}

int unlinkat(int folder, const char* path, int flags) {
    using Function = int (*)(int, const char*, int);
    const char* name = watched_name_at(folder, path);
    if (name != nullptr && operation("delete", name)) {
        errno = EIO;
        return -1;
    }
    return next_definition<Function>("unlinkat")(folder, path, flags);
}

int fremovexattr(int descriptor, const char* attribute) {
    using Function = int (*)(int, const char*);
    const Watched* entry = find_descriptor(descriptor);
    if (entry != nullptr && operation("attributes", entry->name.text)) {
        errno = EIO;
        return -1;
    }
    return next_definition<Function>("fremovexattr")(descriptor, attribute);
}

ssize_t read(int descriptor, void* data, std::size_t size) {
    using Function = ssize_t (*)(int, void*, std::size_t);
    const Watched* entry = find_descriptor(descriptor);
    if (entry != nullptr && operation("read", entry->name.text)) {
        errno = EIO;
        return -1;
    }
    return next_definition<Function>("read")(descriptor, data, size);
}

// A failed write may have written part of what it was given, as a full disk does.
ssize_t write(int descriptor, const void* data, std::size_t size) {
    using Function = ssize_t (*)(int, const void*, std::size_t);
    const Watched* entry = find_descriptor(descriptor);
    if (entry == nullptr)
        return next_definition<Function>("write")(descriptor, data, size);
    if (operation("write", entry->name.text)) {
        if (size > 1)
            next_definition<Function>("write")(descriptor, data, size / 2);
        mark_dirty(entry->name.text, true);
        errno = ENOSPC;
        return -1;
    }
    mark_dirty(entry->name.text, true);
    return next_definition<Function>("write")(descriptor, data, size);
}

ssize_t pwrite(int descriptor, const void* data, std::size_t size, off_t offset) {
    using Function = ssize_t (*)(int, const void*, std::size_t, off_t);
    const Watched* entry = find_descriptor(descriptor);
    if (entry == nullptr)
        return next_definition<Function>("pwrite")(descriptor, data, size, offset);
    if (operation("write", entry->name.text)) {
        if (size > 1)
            next_definition<Function>("pwrite")(descriptor, data, size / 2, offset);
        mark_dirty(entry->name.text, true);
        errno = ENOSPC;
        return -1;
    }
    mark_dirty(entry->name.text, true);
    return next_definition<Function>("pwrite")(descriptor, data, size, offset);
}

// A failed gathered write, too, may have written part of its first run.
ssize_t pwritev(int descriptor, const iovec* vectors, int count, off_t offset) {
    using Function = ssize_t (*)(int, const iovec*, int, off_t);
    using Write = ssize_t (*)(int, const void*, std::size_t, off_t);
    const Watched* entry = find_descriptor(descriptor);
    if (entry == nullptr)
        return next_definition<Function>("pwritev")(descriptor, vectors, count, offset);
    mark_dirty(entry->name.text, true);
    if (operation("write", entry->name.text)) {
        if (count > 0 && vectors[0].iov_len > 1)
            next_definition<Write>("pwrite")(descriptor, vectors[0].iov_base,
                                             vectors[0].iov_len / 2, offset);
        errno = ENOSPC;
        return -1;
    }
    return next_definition<Function>("pwritev")(descriptor, vectors, count, offset);
}

ssize_t pwritev64(int descriptor, const iovec* vectors, int count, off_t offset) {
    return pwritev(descriptor, vectors, count, offset);
}

ssize_t pwrite64(int descriptor, const void* data, std::size_t size, off_t offset) {
    return pwrite(descriptor, data, size, offset);
}

// A mapping that cannot be made fails as on a machine whose memory ran out.
void* mmap(void* address, std::size_t size, int protection, int flags, int descriptor,
           off_t offset) {
    using Function = void* (*)(void*, std::size_t, int, int, int, off_t);
    const Watched* entry = find_descriptor(descriptor);
    if (entry != nullptr && operation("map", entry->name.text)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return next_definition<Function>("mmap")(address, size, protection, flags, descriptor, offset);
}

void* mmap64(void* address, std::size_t size, int protection, int flags, int descriptor,
             off_t offset) {
    return mmap(address, size, protection, flags, descriptor, offset);
}

int fchmod(int descriptor, mode_t mode) {
    using Function = int (*)(int, mode_t);
    const Watched* entry = find_descriptor(descriptor);
    if (entry != nullptr && operation("chmod", entry->name.text)) {
        errno = EIO;
        return -1;
    }
    return next_definition<Function>("fchmod")(descriptor, mode);
}

int fchown(int descriptor, uid_t owner, gid_t group) {
    using Function = int (*)(int, uid_t, gid_t);
    const Watched* entry = find_descriptor(descriptor);
    if (entry != nullptr && operation("chown", entry->name.text)) {
        errno = EIO;
        return -1;
    }
    return next_definition<Function>("fchown")(descriptor, owner, group);
}

int flock(int descriptor, int operation_code) {
    using Function = int (*)(int, int);
    const Watched* entry = find_descriptor(descriptor);
    if (entry != nullptr && operation("lock", entry->name.text)) {
        errno = EIO;
        return -1;
    }
    return next_definition<Function>("flock")(descriptor, operation_code);
}

int remove(const char* path) {
    return delete_path("remove", path);
}

int unlink(const char* path) {
    return delete_path("unlink", path);
}

} // extern "C"
