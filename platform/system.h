// The few services that differ between operating systems: how the standard streams are set up,
// how a formed path becomes a native one, how an error code is described, and the file
// operations that a safe replacement rests on (opening without waiting, identifying a file,
// locking it, creating a file that did not exist, keeping owner and mode, syncing to the disk,
// linking and renaming). Everything else in the tool is written once on top of these.
//
// Each function keeps one promise on every system; where a system cannot keep all of it, the
// result says so and the caller decides. Every call that can fail hands back the cause (a
// SystemError, or a Result whose outcome tells how it ended), so that the caller reports it in
// its own words.
#pragma once

#include "platform/system_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Called first thing in the entry: the console streams pass our bytes through untranslated,
// and a console that has gone away is a failed write, not the end of the program.
void prepare_standard_streams();

// The words after the program name, in UTF-8: as given where the system hands them over as
// bytes, and converted from the system's own UTF-16 on Windows, exactly, so that no code page
// turns a word into another. A Windows word that is no Unicode text has U+FFFD in place of what
// cannot be read, which no command word or number holds.
std::vector<std::string> read_command_words(int argument_count, const char* const* arguments);

// Unreadable: set, but to no Unicode text (a Windows value with half a surrogate pair), which
// would name another path if it were converted.
enum class VariableOutcome { Set, Unset, Unreadable };

// An environment variable's value, in UTF-8 as the rest of the tool holds paths.
VariableOutcome read_environment(const char* name, std::string& value);

// The line end of text on standard output, as the system's own tools end their lines there:
// LF on POSIX systems, CR LF on Windows.
extern const std::string_view console_line_end;

// Whether a failed write to standard output failed because its reader went away (a pipe
// whose reading end was closed), rather than for a fault of the device.
bool standard_output_reader_left();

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
    // When the file itself last changed (its content, a name of it, its owner or mode), where
    // the system tells; 0 where it does not.
    std::int64_t changed = 0;
    std::uint64_t links = 0;
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
};

// A folder held open for the whole run. Every name of the run is reached relative to it, so
// that a folder renamed, or a link switched to another folder, while the run works changes
// nothing but the folder the run began in. `path` is how it was reached, for reports (on
// Windows, the base that names are joined to).
struct SystemFolder {
    SystemFile handle;
    std::string path;
};

// Two identities of one file: the same device and serial number.
inline bool same_file(const FileIdentity& first, const FileIdentity& second) {
    return first.device == second.device && first.serial == second.serial;
}

// Opens the folder a path names, following links along it: the operator chose it.
SystemError open_folder(const std::string& path, SystemFolder& folder);

enum class FindOutcome { Found, UntrustedLink, Failed };

// Where a name finally leads: the folder its last link leads into, and the name there. A
// folder of its own only when a link led out of the folder searched (else `folder` stays
// closed and the name stands in that one).
struct FoundFile {
    SystemFolder folder;
    bool in_searched_folder = true;
    std::string name;
    // The last link followed, or the link that was not trusted, and its owner.
    std::string link_path;
    unsigned link_owner = 0;
};

// Follows a link at the name, and every link behind it, only where the running user or the
// owner of the folder the link stands in made it: anybody else who may write a folder could
// otherwise send the run to a file of their choosing. Failed gives the cause (ENOENT behind a
// link that leads nowhere, with `link_path` set).
Result<FindOutcome> find_file(const SystemFolder& folder, const std::string& name,
                              FoundFile& found);

// Opens an existing file to read it, never through a link at the name. A FIFO or device is
// opened without waiting for a writer, so that the caller can refuse it after identify_file.
SystemError open_for_reading(const SystemFolder& folder, const std::string& name, SystemFile& file);

SystemError identify_file(const SystemFile& file, FileIdentity& identity);

// The file a name leads to without following a link at the name itself.
SystemError identify_name(const SystemFolder& folder, const std::string& name,
                          FileIdentity& identity);

// The names a folder holds, "." and ".." left out.
SystemError list_names(const SystemFolder& folder, std::vector<std::string>& names);

// The user the tool runs as.
unsigned running_user();

// No error when the running user may write the file in place, by its mode (for the superuser:
// any write bit at all); EACCES when it gives them no write permission.
SystemError may_write(const SystemFolder& folder, const std::string& name,
                      const FileIdentity& identity);

// Whether the running user may make, rename and remove names in the folder, told before any is
// made: NotWritable (with the cause) when its permissions or its file system forbid it. Unknown
// where the system cannot tell beforehand; the making itself then reports.
enum class FolderAccess { Writable, NotWritable, Unknown };

Result<FolderAccess> may_write_folder(const SystemFolder& folder);

// Whether users other than a folder's owner may make names in it, told from the folder's
// identity: a name found there may then be another user's plant. False where the system keeps
// no such permission bits (Windows, whose files keep the running user as owner).
bool others_may_write_folder(const FileIdentity& folder);

// Busy: another process holds the lock. BusyNotWaitedFor: the same, from lock_for_update on a
// system where a run that waited could take the lock from a run about to commit.
enum class LockOutcome { Locked, Busy, BusyNotWaitedFor, Failed };

// An exclusive lock on the open file, that every run of the tool takes before it replaces the
// file; it goes with the process. A lock held by others is waited for a short while, since a
// killed run's lock goes some time after the run itself; but where the lock must be let go
// before the rename (release_before_rename), a waiting run could take it in that moment, so it
// is not waited for and the outcome says so.
Result<LockOutcome> lock_for_update(SystemFile& file);

// An exclusive lock taken at once or not at all, as a run takes on a file it is making; on a
// file left behind it tells whether its maker still runs.
Result<LockOutcome> try_lock(SystemFile& file);

// Who holds a lock on the file, as "process 1234 (name)", where the system tells; else empty.
std::string lock_holder(const FileIdentity& identity);

// Lets a lock go before a file's name is replaced, where the system cannot rename over a file
// that is held open. False where the lock is kept to the end (the file then stays open).
bool release_before_rename(SystemFile& file);

// Reads what there is, up to `size` bytes, into `got`; 0 at the end of the file.
SystemError read_some(SystemFile& file, void* data, std::size_t size, std::size_t& got);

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

// The cause where they cannot be had (ENOMEM when there is no room for them). Should another
// program cut the file short while its bytes are in use, the run stops with a report and
// removes the names in progress rather than die of the fault.
SystemError map_file(SystemFile& file, std::size_t size, FileBytes& bytes);

enum class CreateOutcome { Created, NameTaken, Failed };

// Creates the file for writing, open to the running user alone. An existing name, a link among
// them, is never opened: it gives NameTaken.
Result<CreateOutcome> create_new_file(const SystemFolder& folder, const std::string& name,
                                      SystemFile& file);

// Writes all the bytes at the given place in the file.
SystemError write_at(SystemFile& file, std::uint64_t offset, const void* data, std::size_t size);

// Asks the system to start writing the bytes to the disk and returns at once; only advice, which
// flush_file_to_disk makes good. Where the system has no such call it does nothing.
void start_writing_back(SystemFile& file, std::uint64_t offset, std::uint64_t size);

enum class Ownership { Kept, GroupKept, NotKept };

enum class MetadataOutcome { Given, Failed, AccessListNotCarried, NotCarried };

// Gives a new file the owner, group, permission bits, access control list and the other
// extended attributes of the old one, in an order that never lets more users at it than the old
// file did. Where the running user may not give away the file (which a caller asks first, with
// may_give_ownership), the group (or failing that, the owner) stays as it can and `ownership`
// says so; an attribute the user may not set is left
// out, but an access control list that cannot be carried over is AccessListNotCarried (with
// the cause), since without it the file would be open to others than before. NotCarried where
// the system has no such copy: the new file keeps the permissions its folder gave it, as every
// file made there, and `ownership` stays Kept, since nothing was given away.
Result<MetadataOutcome> give_metadata(SystemFile& file, const SystemFile& old_file,
                                      const FileIdentity& old, Ownership& ownership);

// Whether the running user may give a new file the owner and group of the file `identity`
// tells of, asked before any file is made. Only the superuser gives a file to another user;
// any other user gives a file its own owner only, and only a group it is in. NotCarried where
// the system keeps no owner of this kind (Windows): a new file is the running user's like every
// file made there, which gives nothing away, and give_metadata leaves `ownership` Kept.
enum class OwnershipGrant { Givable, OwnerNotGivable, GroupNotGivable, NeitherGivable, NotCarried };

OwnershipGrant may_give_ownership(const FileIdentity& identity);

// Gives a new file with no file before it the permissions a new file of the user's has by
// default: the user's usual settings, or where they are the folder's, those it already has.
SystemError give_usual_mode(SystemFile& file);

// The user name of an owner, or its number where it has none.
std::string owner_name(unsigned owner);

// The name of a group, or its number where it has none.
std::string group_name(unsigned group);

// Returns once the file's content has reached the disk.
SystemError flush_file_to_disk(SystemFile& file);

SystemError close_system_file(SystemFile& file);

// A second name for an existing file, made without following a link at either name.
SystemError link_file(const SystemFolder& from_folder, const std::string& existing_name,
                      const SystemFolder& to_folder, const std::string& new_name);

// Renames a file over another of the same folder in one step; whether the rename has reached
// the disk when it returns is left to the system.
SystemError rename_file(const SystemFolder& folder, const std::string& from_name,
                        const std::string& to_name);

// As rename_file, and the rename itself has reached the disk when it returns: Renamed only once
// the system has confirmed it. NotRenamed leaves the target as it was; RenamedNotDurable means
// the target already holds the new content, but the system could not confirm that the rename
// reached the disk. Both give the cause. The new file keeps its own metadata.
enum class RenameOutcome { Renamed, NotRenamed, RenamedNotDurable };

Result<RenameOutcome> rename_over(const SystemFolder& folder, const std::string& from_name,
                                  const std::string& to_name);

// Removes a name; a link is removed, never what it leads to.
SystemError remove_file(const SystemFolder& folder, const std::string& name);

// The names of the files the run is making, which a run that fails removes: the one list that
// a stop with a failure status and the stop for a file cut short under its mapping (see
// map_file) both run. A name is noted once its file exists, and dropped once it has taken its
// final name or is kept on purpose; the folder must stay open while a name of it is noted. The
// list holds four names, which is more than a run makes at once; a name beyond them is left to
// a later run, which removes it as a leftover. Removing the names is safe in a signal handler,
// and removes each at most once, the last noted first.
void note_name_in_progress(const SystemFolder& folder, const std::string& name);
void drop_name_in_progress(const SystemFolder& folder, const std::string& name);
void remove_names_in_progress();

// How many processors the process may run on; 1 where the system cannot tell.
std::size_t usable_processor_count();

// Takes a large block of fresh memory, which std::free releases, laid out so that the system
// may give it in huge pages where it has them; null when the memory is not there.
void* take_fresh_block(std::size_t size);

// A number that differs between runs and between calls, for names of the tool's own making.
std::uint64_t name_salt();

// Whether standard output is a terminal, where a person reads it as it comes, rather than a
// pipe or a file that a program reads byte for byte.
enum class OutputReader { Person, Program };
OutputReader standard_output_reader();
