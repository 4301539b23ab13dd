// Files in progress: their private names, noted in the system's list of names that a failed run
// removes, and the removal of what runs that were stopped left behind.
#include "replacement/file_in_progress.h"

#include "platform/library_path.h"
#include "platform/report.h"
#include "rules/report_texts.h"
#include "rules/shown_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace {
constexpr std::string_view private_mark = ".zelmor-";
// The length that fresh_salt's "%016llx" always prints; the two change together, or
// is_private_name stops matching the names made here.
constexpr std::size_t salt_digits = 16;
} // namespace

// A FileInProgress that was never started has no folder, so there is no noted name to drop.
void keep_file_in_progress(const FileInProgress& made) {
    if (made.folder != nullptr)
        drop_name_in_progress(*made.folder, made.name);
}

// The exact length is tested first, which keeps every later cut within the name. For the final
// name "data" only 4 + 8 + 16 = 28 characters can match, so a private name with anything added
// after its salt is refused.
bool is_private_name(std::string_view name, std::string_view final_name) {
    if (name.size() != final_name.size() + private_mark.size() + salt_digits ||
        !name.starts_with(final_name) ||
        name.substr(final_name.size(), private_mark.size()) != private_mark)
        return false;
    const std::string_view salt = name.substr(name.size() - salt_digits);
    // Upper-case digits do not match, since fresh_salt prints lower-case ones only.
    return salt.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

static std::string fresh_salt(std::size_t plan) {
    // One more than the digits, for the terminating zero that snprintf writes.
    char salt[salt_digits + 1];
    std::snprintf(salt, sizeof salt, "%016llx",
                  static_cast<unsigned long long>(salt_with_plan(name_salt(), plan)));
    return salt;
}

std::string private_name(std::string_view final_name, std::string_view salt) {
    return std::string(final_name) + std::string(private_mark) + std::string(salt);
}

// The result points into the argument, so it must not outlive that name. Only the length is looked
// at: a name under 16 characters gives an empty salt, and any longer one its last 16 characters,
// whether or not it is a private name.
std::string_view salt_of(std::string_view private_name) {
    return private_name.size() < salt_digits
               ? std::string_view()
               : private_name.substr(private_name.size() - salt_digits);
}

// Carries the same plan as a FileInProgress whose plan was left at its default. Nothing is created
// or noted here; the caller does both.
std::string fresh_private_name(const std::string& final_name) {
    return private_name(final_name, fresh_salt(kept_state_count));
}

// A given salt is tried once: a name taken under it is the caller's to report.
static void name_in_progress(FileInProgress& made) {
    // A fresh salt is drawn on every call, which is what lets the loops below try again after a
    // name was taken; a given one stays as the caller set it.
    if (made.salt_choice == SaltChoice::Fresh)
        made.salt = fresh_salt(made.plan);
    made.name = private_name(made.final_name, made.salt);
}

// RA and the names in a folder are anybody's bytes, so a path is shown by the one rule.
std::string absolute_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(library_path(path), error);
    return shown_text(error ? path : text_of_path(absolute));
}

std::string full_path(const SystemFolder& folder, const std::string& name) {
    // For the current folder the bare name is made absolute, so that no "." is joined in front of
    // it.
    return absolute_path(folder.path == "." ? name : path_in(folder.path, name));
}

// The current folder is named by its own path, not as "." below it.
std::string full_folder_path(const SystemFolder& folder) {
    if (folder.path != ".")
        return absolute_path(folder.path);
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // Where the current folder cannot be told, the report shows ".".
    return shown_text(error ? folder.path : text_of_path(current));
}

void report_open_failure(std::string_view text, SystemError cause, const SystemFolder& folder,
                         const std::string& name) {
    fail(text, cause, {std::string(path_tried_words) + full_path(folder, name)});
}

SystemError try_start_file(const SystemFolder& folder, const std::string& final_name,
                           std::string_view write_error_text, FileInProgress& made) {
    // Only the address is kept, so the folder must outlive `made`: later writes, the rename and
    // the reports go through it.
    made.folder = &folder;
    made.final_name = final_name;
    made.write_error_text = write_error_text;
    // Only a name already taken under a fresh salt goes round again; any other failure returns its
    // cause with nothing noted.
    for (;;) {
        name_in_progress(made);
        const Result<CreateOutcome> created = create_new_file(folder, made.name, made.file);
        if (created.outcome == CreateOutcome::Created)
            break;
        if (created.outcome == CreateOutcome::Failed)
            return created.error;
        if (made.salt_choice == SaltChoice::Given)
            return error_of(EEXIST);
    }
    // Noted only once the file exists, since a name that was taken belongs to another file, which
    // a failed run must not remove. Noted before the lock is tried, so that a failure there still
    // has the new file removed.
    note_name_in_progress(folder, made.name);
    if (const Result<LockOutcome> locked = try_lock(made.file);
        locked.outcome == LockOutcome::Failed)
        fail(write_error_text, locked.error);
    return no_error;
}

void start_file(const SystemFolder& folder, const std::string& final_name,
                std::string_view open_error_text, std::string_view write_error_text,
                FileInProgress& made) {
    // The path reported is the private name tried last, not the final name.
    if (const SystemError error = try_start_file(folder, final_name, write_error_text, made))
        report_open_failure(open_error_text, error, folder, made.name);
}

// No file is opened or locked here: `made.file` and `made.write_error_text` stay as they were, and
// the new name leads to the existing file's own content.
SystemError link_in_progress(const SystemFolder& from_folder, const std::string& existing_name,
                             const SystemFolder& folder, const std::string& final_name,
                             FileInProgress& made) {
    made.folder = &folder;
    made.final_name = final_name;
    for (;;) {
        name_in_progress(made);
        const SystemError error = link_file(from_folder, existing_name, folder, made.name);
        if (!error)
            break;
        // With a given salt even EEXIST goes back to the caller, as a second try would use the
        // same name.
        if (error.code != EEXIST || made.salt_choice == SaltChoice::Given)
            return error;
    }
    note_name_in_progress(folder, made.name);
    return no_error;
}

void write_to_file(FileInProgress& made, const void* data, std::size_t size) {
    if (const SystemError error = write_at(made.file, made.written, data, size))
        fail_write(made, error.code);
    // Moved on only after a write that succeeded: writes of 4096 and then 512 bytes go to offsets
    // 0 and 4096 and leave 4608 here.
    made.written += size;
}

void fail_write(const FileInProgress& made, int code) {
    // The system met bytes that are gone from the mapping it copied them from.
    if (code == EFAULT)
        refuse(lost_file_text, lost_file_next_step);
    // Only a full disk or a file over the size limit gets the advice below; other causes are
    // reported with the file's own error text alone.
    if (code != ENOSPC && code != EFBIG)
        fail(made.write_error_text, error_of(code));
    fail(made.write_error_text, error_of(code),
         {"the new file did not fit in " + full_folder_path(*made.folder) +
          ", and what Zelmor made of it is removed; nothing was changed: free some space, or "
          "raise the limit on file sizes, and run the command again"});
}

// A system may report a failed write only at the close, so an error here is treated as one of
// writing, with the same advice when space ran out.
void close_file_in_progress(FileInProgress& made) {
    if (const SystemError error = close_system_file(made.file))
        fail_write(made, error.code);
}

// The name stays noted until the rename has succeeded, so a failed close or rename still has the
// private file removed.
void finish_file(FileInProgress& made, std::string_view rename_error_text) {
    close_file_in_progress(made);
    if (const SystemError error = rename_file(*made.folder, made.name, made.final_name))
        report_open_failure(rename_error_text, error, *made.folder, made.final_name);
    keep_file_in_progress(made);
}

// The name is judged before anything is opened, so that a pipe or device is not opened for a look.
// The type is asked again through the handle, because another file may have taken the name in
// between; on success `identity` describes the opened file.
Leftover judge_leftover(const SystemFolder& folder, const std::string& name, unsigned beside_owner,
                        SystemFile& file, FileIdentity& identity) {
    if (identify_name(folder, name, identity).failed || identity.type != FileType::Regular)
        return Leftover::NotOurs;
    if (identity.owner != running_user() && identity.owner != beside_owner)
        return Leftover::NotOurs;
    if (open_for_reading(folder, name, file).failed || identify_file(file, identity).failed ||
        identity.type != FileType::Regular)
        return Leftover::NotOurs;
    // A lock that could not be tried counts as InUse too: in doubt the file stays. When the answer
    // is Left, `file` holds the lock, which keeps other runs from judging the file as left.
    return try_lock(file).outcome == LockOutcome::Locked ? Leftover::Left : Leftover::InUse;
}

// In the order of the names, not the file system's, so that the same folder gives the same
// clean-up, the same file operations in the same order, run after run.
void list_folder(const SystemFolder& folder, std::vector<std::string>& names) {
    if (const SystemError error = list_names(folder, names))
        fail("Error reading the folder " + shown_text(folder.path), error);
    std::sort(names.begin(), names.end());
}

void warn_leftover_kept(const SystemFolder& folder, const std::string& name,
                        std::string_view reason) {
    // The reason ends the sentence, so callers give it in lower case and without a full stop.
    warn("warning: " + full_path(folder, name) + " is left where it is: " + std::string(reason));
}

void remove_leftovers(const SystemFolder& folder, const std::string& final_name,
                      unsigned beside_owner, const std::string& own_name) {
    std::vector<std::string> names;
    list_folder(folder, names);
    for (const std::string& name : names) {
        // The run's own file matches the pattern as well, so it is passed over by name before it
        // is judged.
        if (name == own_name || !is_private_name(name, final_name))
            continue;
        // Declared inside the loop, so that each name gets a new handle, and the lock taken in
        // judging is still held while the name is removed.
        SystemFile file;
        FileIdentity identity;
        const Leftover leftover = judge_leftover(folder, name, beside_owner, file, identity);
        if (leftover == Leftover::NotOurs)
            warn_leftover_kept(folder, name, "it is not a file that Zelmor may remove");
        // A file in use is passed over without a warning, as a live run may still be making it.
        if (leftover != Leftover::Left)
            continue;
        // A name that is already gone is no trouble, since another run may have removed it first.
        // Other failures only warn, and the loop goes on with the next name.
        if (const SystemError error = remove_file(folder, name); error && error.code != ENOENT)
            warn("warning: could not remove " + full_path(folder, name) + ", a file left by Zelmor",
                 error);
    }
}
