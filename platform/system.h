// The few services that differ between operating systems: how the standard streams are set up,
// how a formed path becomes a native one, how an error code is described, and the file
// operations that a safe replacement rests on (opening without waiting, identifying a file,
// locking it, creating a file that did not exist, keeping owner and mode, syncing to the disk,
// linking and renaming). Everything else in the tool is written once on top of these.
//
// Every call that can fail returns false (or a failure outcome) with errno set, so that the
// caller reports it in its own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Called first thing in the entry: the console streams pass our bytes through untranslated,
// and a console that has gone away is a failed write, not the end of the program.
void prepare_standard_streams();

// Formed paths use the backslash as separator; this gives the path to hand to the system.
std::string native_path(std::string_view formed_path);

// A native path's folder ("." for a bare name) and its last part, and a name joined to a folder.
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);
std::string path_in(const std::string& folder, const std::string& name);

// The system's description of an error code; the code 0 reads "Error 0".
std::string describe_error_code(int code);

// An open file of the system: a descriptor, or a handle on Windows. Dropping one closes it
// unchecked, which is only right for a file that was only read or that a failure abandons;
// a file that was written is closed with close_system_file.
struct SystemFile {
    std::intptr_t value = -1;

    SystemFile() = default;
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;
    SystemFile(SystemFile&& other) noexcept;
    SystemFile& operator=(SystemFile&& other) noexcept;
    ~SystemFile();
};

enum class FileType { Regular, Directory, Other };

// What tells one file from another, and what a replacement must carry over to the new file.
struct FileIdentity {
    FileType type = FileType::Other;
    std::uint64_t device = 0;
    std::uint64_t serial = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::uint64_t links = 0;
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
};

// Opens an existing file to read it. A FIFO or device is opened without waiting for a writer,
// so that the caller can refuse it after identify_file.
bool open_for_reading(const std::string& path, SystemFile& file);

bool identify_file(const SystemFile& file, FileIdentity& identity);

// The file a name leads to without following a link at the name itself.
bool identify_path(const std::string& path, FileIdentity& identity);

// The path with every link along it followed to the file it finally names.
bool resolve_path(const std::string& path, std::string& resolved);

// True when the running user may write the file in place; false, with errno EACCES, when its
// mode gives them no write permission (for the superuser: no write bit at all).
bool may_write(const std::string& path, const FileIdentity& identity);

enum class LockOutcome { Locked, Busy, Failed };

// An exclusive lock on the open file, taken at once or not at all, that every run of the tool
// takes before it replaces the file. It goes with the process.
LockOutcome lock_for_update(SystemFile& file);

// Lets a lock go before a file's name is replaced, where the system cannot rename over a file
// that is held open. False where the lock is kept to the end (the file then stays open).
bool release_before_rename(SystemFile& file);

// Reads what there is, up to `size` bytes, into `got`; 0 at the end of the file.
bool read_some(SystemFile& file, void* data, std::size_t size, std::size_t& got);

// The first `size` bytes of an open file, in memory for reading: mapped where the system can,
// so that they are neither copied nor laid out in fresh pages, else read. Released when dropped.
struct FileBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();
};

// False with errno set (ENOMEM when there is no room for them). Should another program cut the
// file short while its bytes are in use, the run stops with a report and its clean-up rather
// than on a fault.
bool map_file(SystemFile& file, std::size_t size, FileBytes& bytes);

enum class CreateOutcome { Created, NameTaken, Failed };

// Who may reach a new file: the running user alone, or whom the user's usual settings let in.
enum class NewFileAccess { OwnerOnly, Usual };

// Creates the file for writing. An existing name, a link among them, is never opened: it
// gives NameTaken.
CreateOutcome create_new_file(const std::string& path, NewFileAccess access, SystemFile& file);

// Writes all the bytes at the given place in the file; threads may write other places of the
// same file at once.
bool write_at(SystemFile& file, std::uint64_t offset, const void* data, std::size_t size);

// Asks the system to start writing the bytes to the disk and returns at once; only advice, which
// flush_file_to_disk makes good. Where the system has no such call it does nothing.
void start_writing_back(SystemFile& file, std::uint64_t offset, std::uint64_t size);

enum class Ownership { Kept, GroupKept, NotKept };

// Gives a new file the owner, group and permission bits of the old one, in an order that never
// lets more users at it than the old file did. Where the running user may not give away the
// file, the group (or failing that, the owner) stays as it can and `ownership` says so.
bool give_metadata(SystemFile& file, const FileIdentity& old, Ownership& ownership);

// The user name of an owner, or its number where it has none.
std::string owner_name(unsigned owner);

bool flush_file_to_disk(SystemFile& file);

bool close_system_file(SystemFile& file);

// A second name for an existing file, made without following a link at either name.
bool link_file(const std::string& existing_path, const std::string& new_path);

// Renames a file over another in one step.
bool rename_file(const std::string& from_path, const std::string& to_path);

// As rename_file, and the rename itself is then made durable. NotRenamed (errno set) leaves
// the target as it was; RenamedNotDurable (errno set) means the target already holds the new
// content, but the system could not confirm that the rename reached the disk.
enum class RenameOutcome { Renamed, NotRenamed, RenamedNotDurable };

RenameOutcome rename_over(const std::string& from_path, const std::string& to_path);

// Removes a name; a link is removed, never what it leads to.
bool remove_file(const std::string& path);

// How many threads the machine runs at once; 1 where it cannot tell.
std::size_t processor_count();

// Runs work(context, part) for every part from 0 to parts - 1, each on a thread of its own
// where the system gives one (else on the calling thread), and returns when all are done.
void run_in_parallel(std::size_t parts, void (*work)(void* context, std::size_t part),
                     void* context);

// A number that differs between runs and between calls, for names of the tool's own making.
std::uint64_t name_salt();
