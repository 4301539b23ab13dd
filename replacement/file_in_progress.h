// A file written under a private name beside the name it will take, so that an existing file
// there is replaced whole or not at all, and a link or foreign file at its name is never
// written through. A private name is the final name, ".zelmor-" and 16 lower-case hex digits;
// files of that pattern that a stopped run left behind are removed by a later run, and nothing
// else is.
#pragma once

#include "platform/system.h"
#include "rules/area_history.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A path made absolute and shown by the rule of rules/shown_text.h, for reports; as given
// where it cannot be made absolute.
std::string absolute_path(const std::string& path);

// The full path of a name in a folder, and of the folder itself, for reports.
std::string full_path(const SystemFolder& folder, const std::string& name);
std::string full_folder_path(const SystemFolder& folder);

// Reports a failed open, with its cause and the full path that was tried, and stops.
[[noreturn]] void report_open_failure(std::string_view text, SystemError cause,
                                      const SystemFolder& folder, const std::string& name);

// A private name of the final name that no file has been given yet, as far as anyone can know.
std::string fresh_private_name(const std::string& final_name);

// The private name of the final name with the given salt, and the salt of a private name.
std::string private_name(std::string_view final_name, std::string_view salt);
std::string_view salt_of(std::string_view private_name);

// Whether a file in progress takes a fresh salt, carrying its run's plan (area_history.h), or
// the salt it is given: the old content takes the new area file's.
enum class SaltChoice { Fresh, Given };

struct FileInProgress {
    const SystemFolder* folder = nullptr;
    SystemFile file;
    std::string name;
    std::string final_name;
    SaltChoice salt_choice = SaltChoice::Fresh;
    // The salt given, or the one taken.
    std::string salt;
    // The number the run vacates in the chain of states, which a fresh salt carries.
    std::size_t plan = kept_state_count;
    std::string_view write_error_text;
    // How much has been written, which is where the next write goes.
    std::uint64_t written = 0;
};

// Creates the file under a fresh private name in the folder, open to the running user alone,
// and notes the name as in progress, so that a failed run removes it. The file is locked while it
// is made, so that a later run can tell a leftover from a file that another run is still making.
void start_file(const SystemFolder& folder, const std::string& final_name,
                std::string_view open_error_text, std::string_view write_error_text,
                FileInProgress& made);

// As start_file, but a file that cannot be made is the caller's to report: the cause.
SystemError try_start_file(const SystemFolder& folder, const std::string& final_name,
                           std::string_view write_error_text, FileInProgress& made);

void write_to_file(FileInProgress& made, const void* data, std::size_t size);

// Reports the failed write of the file, whose error code is given, and stops.
[[noreturn]] void fail_write(const FileInProgress& made, int code);

// Gives an existing file a fresh private name beside `final_name` in `folder`, as a second
// link, and has a failed run remove that name. The cause where no link can be made.
SystemError link_in_progress(const SystemFolder& from_folder, const std::string& existing_name,
                             const SystemFolder& folder, const std::string& final_name,
                             FileInProgress& made);

// Closes the file, checked.
void close_file_in_progress(FileInProgress& made);

// Closes the file and renames it over its final name.
void finish_file(FileInProgress& made, std::string_view rename_error_text);

// The file has taken its final name, or the run keeps it on purpose: a failure no longer
// removes it.
void keep_file_in_progress(const FileInProgress& made);

// True for a private name of the final name.
bool is_private_name(std::string_view name, std::string_view final_name);

// What a later run finds under a private name.
enum class Leftover { NotOurs, InUse, Left };

// Whether the named file is a leftover that a run may remove: a regular file, owned by the
// running user or by `beside_owner` (the owner that a file in progress is given), that no live
// run holds. Opened (never through a link) into `file` for a closer look.
Leftover judge_leftover(const SystemFolder& folder, const std::string& name, unsigned beside_owner,
                        SystemFile& file, FileIdentity& identity);

// Removes the final name's leftovers from the folder, all but the run's own `own_name`; one that
// is not the tool's, or cannot be removed, is left with a warning.
void remove_leftovers(const SystemFolder& folder, const std::string& final_name,
                      unsigned beside_owner, const std::string& own_name);

// The names in the folder, for a look for leftovers; a folder that cannot be read stops the
// run, before it has changed anything.
void list_folder(const SystemFolder& folder, std::vector<std::string>& names);

// Warns that a file of the private pattern is left where it is, and why.
void warn_leftover_kept(const SystemFolder& folder, const std::string& name,
                        std::string_view reason);
