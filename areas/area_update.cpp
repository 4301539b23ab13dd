// The safe replacement of an area file, and the reads that come before it.
#include "areas/area_update.h"

#include "areas/system_folder.h"
#include "platform/report.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace {

// A name of the tool's own making is the final name, this mark and a salt; whatever bears the
// mark beside an area file that nobody holds was left by a run that was stopped.
constexpr std::string_view private_mark = ".zelmor-";

// Runs that find the name leading to a new file after they locked the old one try again; a
// name that keeps changing under them is held by others.
constexpr int lock_attempts = 8;

constexpr std::string_view leftover_removal_error_text = "Error removing a file left by Zelmor";

// What a failure must remove: the files this run is making.
std::array<std::string, 3> paths_in_progress;

// The new file is written in at most this many shares, none smaller than the next figure,
// each gathered through a buffer of the last size.
constexpr std::size_t most_shares = 4;
constexpr std::uint64_t smallest_share = 2 * 1024 * 1024;
constexpr std::size_t share_buffer_size = 128 * 1024;

// The disk is asked to start writing a share's bytes in steps of about this size.
constexpr std::uint64_t write_back_size = 1024 * 1024;

} // namespace

static void remove_files_in_progress() {
    for (std::string& path : paths_in_progress) {
        if (!path.empty())
            remove_file(path);
        path.clear();
    }
}

static void note_in_progress(const std::string& path) {
    set_failure_clean_up(remove_files_in_progress);
    for (std::string& slot : paths_in_progress) {
        if (slot.empty()) {
            slot = path;
            return;
        }
    }
}

static void forget_in_progress(const std::string& path) {
    for (std::string& slot : paths_in_progress) {
        if (slot == path)
            slot.clear();
    }
}

void refuse_area_file(const AreaKind& kind, std::string_view problem) {
    report_refusal(std::string(kind.area_file_name) + " " + std::string(problem) +
                   "; nothing was changed");
}

// Where RA itself is missing or no folder, the operator is told so: a typo in RA and a missing
// area file read alike otherwise.
static std::string system_folder_problem() {
    const std::string folder = native_path(system_directory());
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return "RA names " + folder + ", which does not exist";
    if (!error && status.type() != std::filesystem::file_type::directory)
        return "RA names " + folder + ", which is not a folder";
    return {};
}

static std::string full_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// The report of a failed open, then the full path that was tried.
[[noreturn]] static void report_open_failure(std::string_view text, const std::string& path) {
    report_warning(text);
    report_note("the path tried was " + full_path(path));
    const std::string problem = system_folder_problem();
    if (!problem.empty())
        report_note(problem);
    stop_program(ExitStatus::Failure);
}

[[noreturn]] static void report_out_of_memory(const AreaKind& kind) {
    refuse_area_file(kind, "does not fit in the memory there is");
}

AreaRecord record_at(const AreaFileContent& areas, std::size_t index) {
    return {areas.bytes.data + index * areas.record_size, areas.record_size};
}

static void read_content(const AreaKind& kind, SystemFile& file, std::uint64_t size,
                         AreaFileContent& areas) {
    if (size > SIZE_MAX)
        report_out_of_memory(kind);
    errno = 0;
    if (!map_file(file, static_cast<std::size_t>(size), areas.bytes)) {
        if (errno == ENOMEM)
            report_out_of_memory(kind);
        report_error(kind.read_error_text);
    }
    areas.record_size = kind.record_size;
    areas.count = areas.bytes.size / kind.record_size;
}

// Opened without waiting, so that a FIFO is refused rather than read without end.
static void open_regular_file(const AreaKind& kind, const std::string& path, SystemFile& file,
                              FileIdentity& identity) {
    errno = 0;
    if (!open_for_reading(path, file))
        report_open_failure(kind.open_error_text, path);
    if (!identify_file(file, identity))
        report_error(kind.read_error_text);
    if (identity.type != FileType::Regular)
        refuse_area_file(kind, "is not a regular file");
}

void read_area_file(const AreaKind& kind, AreaFileContent& areas) {
    const std::string path = native_path(system_file_path(kind.area_file_name));
    SystemFile file;
    FileIdentity identity;
    open_regular_file(kind, path, file, identity);
    read_content(kind, file, identity.size, areas);
}

static bool same_file(const FileIdentity& first, const FileIdentity& second) {
    return first.device == second.device && first.serial == second.serial;
}

// Locks the file the area file's name leads to. A run that replaced the file between our open
// and our lock has left us holding its old one: the name is followed again.
static void hold_area_file(const AreaKind& kind, AreaUpdate& update) {
    const std::string area_path = native_path(system_file_path(kind.area_file_name));
    for (int attempt = 0; attempt < lock_attempts; ++attempt) {
        errno = 0;
        if (!resolve_path(area_path, update.target_path))
            report_open_failure(kind.open_error_text, area_path);
        FileIdentity named;
        if (identify_path(update.target_path, named) && named.type != FileType::Regular)
            refuse_area_file(kind, "is not a regular file");
        SystemFile file;
        open_regular_file(kind, update.target_path, file, update.old_identity);
        const LockOutcome lock = lock_for_update(file);
        if (lock == LockOutcome::Busy)
            refuse_area_file(kind, "is in use by another run of Zelmor");
        if (lock == LockOutcome::Failed)
            report_error(kind.open_error_text);
        if (identify_path(update.target_path, named) && same_file(named, update.old_identity)) {
            update.old_file = std::move(file);
            return;
        }
    }
    refuse_area_file(kind, "is in use by another run of Zelmor");
}

// The work file, sorted list and new file names are the tool's own: an area file that is one
// of them would be overwritten by its own undo copy.
static void refuse_own_name(const AreaKind& kind, const AreaUpdate& update) {
    std::string resolved_folder;
    if (!resolve_path(native_path(system_directory()), resolved_folder))
        return;
    if (folder_of(update.target_path) != resolved_folder)
        return;
    const std::string name = name_of(update.target_path);
    for (const std::string_view own :
         {kind.work_file_name, kind.sorted_list_file_name, kind.new_file_name}) {
        if (name == own)
            refuse_area_file(kind, "leads to " + std::string(own) + ", a file of Zelmor's own");
    }
}

static void remove_leftovers_of(const std::string& final_path) {
    const std::string prefix = name_of(final_path) + std::string(private_mark);
    const std::string folder = folder_of(final_path);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        FileIdentity identity;
        const std::string path = path_in(folder, name);
        if (!name.starts_with(prefix) || !identify_path(path, identity) ||
            identity.type == FileType::Directory)
            continue;
        errno = 0;
        if (!remove_file(path) && errno != ENOENT)
            report_error(leftover_removal_error_text);
    }
}

// Only a run that holds the lock may do this: any file of our naming is then no other run's.
static void remove_leftovers(const AreaKind& kind, const AreaUpdate& update) {
    remove_leftovers_of(update.target_path);
    remove_leftovers_of(native_path(system_file_path(kind.work_file_name)));
}

void begin_area_update(const AreaKind& kind, AreaUpdate& update) {
    update.kind = &kind;
    hold_area_file(kind, update);
    if (!may_write(update.target_path, update.old_identity))
        report_open_failure(kind.open_error_text, update.target_path);
    refuse_own_name(kind, update);
    remove_leftovers(kind, update);
    read_content(kind, update.old_file, update.old_identity.size, update.areas);
    if (update.areas.bytes.size % kind.record_size != 0)
        refuse_area_file(kind, "is not a whole number of " + std::to_string(kind.record_size) +
                                   "-byte records");
    if (update.areas.count > most_areas)
        refuse_area_file(kind, "holds more than " + std::to_string(most_areas) + " areas");
}

[[noreturn]] static void report_layout_out_of_memory() {
    report_refusal("not enough memory; nothing was changed");
}

void reserve_layout(AreaLayout& layout, std::size_t most_pieces) {
    if (!reserve_items(layout.pieces, most_pieces))
        report_layout_out_of_memory();
}

// Area files hold at most most_areas records, so every number fits the piece's fields.
void add_to_layout(AreaLayout& layout, std::size_t first, std::size_t count, Naming naming) {
    if (count == 0)
        return;
    MemoryBlock<LayoutPiece>& pieces = layout.pieces;
    if (pieces.count > 0) {
        LayoutPiece& last = pieces.items[pieces.count - 1];
        if (last.naming == naming && last.first + last.count == first) {
            last.count += static_cast<std::uint32_t>(count);
            return;
        }
    }
    const LayoutPiece piece = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count),
                               naming};
    if (!append_item(pieces, piece))
        report_layout_out_of_memory();
}

static std::string private_name_for(const std::string& final_path) {
    char salt[17];
    std::snprintf(salt, sizeof salt, "%016llx", static_cast<unsigned long long>(name_salt()));
    return final_path + std::string(private_mark) + salt;
}

void start_file(const std::string& final_path, NewFileAccess access,
                std::string_view open_error_text, std::string_view write_error_text,
                FileInProgress& made) {
    made.final_path = final_path;
    made.write_error_text = write_error_text;
    for (;;) {
        made.path = private_name_for(final_path);
        errno = 0;
        const CreateOutcome outcome = create_new_file(made.path, access, made.file);
        if (outcome == CreateOutcome::Created)
            break;
        if (outcome == CreateOutcome::Failed)
            report_open_failure(open_error_text, made.path);
    }
    note_in_progress(made.path);
}

void write_to_file(FileInProgress& made, const void* data, std::size_t size) {
    errno = 0;
    if (!write_at(made.file, made.written, data, size))
        report_error(made.write_error_text);
    made.written += size;
}

static void close_file_in_progress(FileInProgress& made) {
    errno = 0;
    if (!close_system_file(made.file))
        report_error(made.write_error_text);
}

void finish_file(FileInProgress& made, std::string_view rename_error_text) {
    close_file_in_progress(made);
    errno = 0;
    if (!rename_file(made.path, made.final_path))
        report_open_failure(rename_error_text, made.final_path);
    forget_in_progress(made.path);
}

// The new file is written in shares, each a run of consecutive pieces of the layout gathered
// through a buffer of its own (the kernel takes a few large writes much faster than many small
// ones) and written at its place in the file. Gathering the records that a sort scattered over
// the old file costs as much as writing them, so on a machine with several processors the
// shares of a large file are gathered on threads of their own.
struct Share {
    std::size_t first_piece = 0;
    std::size_t end_piece = 0;
    std::uint64_t offset = 0;
    // The error code of a failed write, or 0.
    int error = 0;
};

struct ShareBuffer {
    std::array<unsigned char, share_buffer_size> bytes;
    std::size_t filled = 0;
    std::uint64_t offset = 0;
    // Where the disk has been asked to take the bytes up to.
    std::uint64_t written_back = 0;
};

struct SharedWrite {
    const AreaFileContent* areas = nullptr;
    const AreaLayout* layout = nullptr;
    SystemFile* file = nullptr;
    std::array<Share, most_shares> shares;
    std::size_t share_count = 0;
};

static std::array<ShareBuffer, most_shares> share_buffers;

// Writes the bytes at the share's place and moves it on. The disk starts on what is written
// while the rest is gathered, so that the sync before the rename has less left to wait for.
static bool write_share_bytes(SystemFile& file, ShareBuffer& buffer, const unsigned char* data,
                              std::size_t size) {
    if (!write_at(file, buffer.offset, data, size))
        return false;
    buffer.offset += size;
    if (buffer.offset - buffer.written_back >= write_back_size) {
        start_writing_back(file, buffer.written_back, buffer.offset - buffer.written_back);
        buffer.written_back = buffer.offset;
    }
    return true;
}

static bool flush_share(SystemFile& file, ShareBuffer& buffer) {
    const std::size_t filled = std::exchange(buffer.filled, 0);
    return write_share_bytes(file, buffer, buffer.bytes.data(), filled);
}

// A long run of unchanged records goes out straight from the old file's bytes.
static bool add_bytes(SystemFile& file, ShareBuffer& buffer, const unsigned char* data,
                      std::size_t size) {
    if (size >= buffer.bytes.size() / 4)
        return flush_share(file, buffer) && write_share_bytes(file, buffer, data, size);
    if (buffer.bytes.size() - buffer.filled < size && !flush_share(file, buffer))
        return false;
    std::memcpy(buffer.bytes.data() + buffer.filled, data, size);
    buffer.filled += size;
    return true;
}

static bool write_piece(SystemFile& file, ShareBuffer& buffer, const AreaFileContent& areas,
                        const LayoutPiece& piece) {
    const std::size_t record_size = areas.record_size;
    const unsigned char* start = areas.bytes.data + std::size_t{piece.first} * record_size;
    if (piece.naming == Naming::Kept)
        return add_bytes(file, buffer, start, std::size_t{piece.count} * record_size);
    // Each record lands whole in the buffer, where its name is cleared.
    for (std::size_t record = 0; record < piece.count; ++record) {
        if (!add_bytes(file, buffer, start + record * record_size, record_size))
            return false;
        buffer.bytes[buffer.filled - record_size + name_length_offset] = 0;
    }
    return true;
}

static void write_share(void* context, std::size_t part) {
    SharedWrite& write = *static_cast<SharedWrite*>(context);
    Share& share = write.shares[part];
    ShareBuffer& buffer = share_buffers[part];
    buffer.filled = 0;
    buffer.offset = share.offset;
    buffer.written_back = share.offset;
    errno = 0;
    for (std::size_t index = share.first_piece; index < share.end_piece; ++index) {
        if (!write_piece(*write.file, buffer, *write.areas, write.layout->pieces.items[index])) {
            share.error = errno;
            return;
        }
    }
    if (!flush_share(*write.file, buffer))
        share.error = errno;
}

static std::uint64_t piece_size(const SharedWrite& write, std::size_t index) {
    return std::uint64_t{write.layout->pieces.items[index].count} * write.areas->record_size;
}

// Cuts the layout into shares of about equal size, at most one for each processor.
static void plan_shares(SharedWrite& write) {
    const std::size_t piece_count = write.layout->pieces.count;
    std::uint64_t total = 0;
    for (std::size_t index = 0; index < piece_count; ++index)
        total += piece_size(write, index);
    write.share_count = static_cast<std::size_t>(std::clamp<std::uint64_t>(
        total / smallest_share, 1, std::min(most_shares, processor_count())));
    std::uint64_t offset = 0;
    std::size_t index = 0;
    for (std::size_t part = 0; part < write.share_count; ++part) {
        const std::uint64_t share_end = total * (part + 1) / write.share_count;
        write.shares[part].first_piece = index;
        write.shares[part].offset = offset;
        while (index < piece_count && (offset < share_end || part + 1 == write.share_count))
            offset += piece_size(write, index++);
        write.shares[part].end_piece = index;
    }
}

static void write_layout(FileInProgress& made, const AreaFileContent& areas,
                         const AreaLayout& layout) {
    SharedWrite write;
    write.areas = &areas;
    write.layout = &layout;
    write.file = &made.file;
    plan_shares(write);
    run_in_parallel(write.share_count, write_share, &write);
    for (std::size_t part = 0; part < write.share_count; ++part) {
        errno = write.shares[part].error;
        if (errno != 0)
            report_error(made.write_error_text);
    }
}

static Ownership give_old_metadata(FileInProgress& made, const FileIdentity& old) {
    Ownership ownership = Ownership::Kept;
    errno = 0;
    if (!give_metadata(made.file, old, ownership))
        report_error(made.write_error_text);
    return ownership;
}

// The warning for a new file that the running user could not give to the old owner.
static std::string ownership_warning(const AreaKind& kind, const FileInProgress& made,
                                     const FileIdentity& old, Ownership ownership) {
    FileIdentity now;
    if (ownership == Ownership::Kept || !identify_file(made.file, now))
        return {};
    std::string warning = "warning: " + std::string(kind.area_file_name) + " now belongs to " +
                          owner_name(now.owner) + ", not to " + owner_name(old.owner);
    warning += ownership == Ownership::GroupKept
                   ? "; its group and mode are kept"
                   : "; its group could not be kept either, so the group's permissions are "
                     "no wider than everyone's";
    return warning;
}

static void write_new_file(AreaUpdate& update, const AreaLayout& layout, FileInProgress& made,
                           std::string& warning) {
    start_file(update.target_path, NewFileAccess::OwnerOnly, work_file_open_error_text,
               work_file_write_error_text, made);
    write_layout(made, update.areas, layout);
    const Ownership ownership = give_old_metadata(made, update.old_identity);
    warning = ownership_warning(*update.kind, made, update.old_identity, ownership);
    errno = 0;
    if (!flush_file_to_disk(made.file))
        report_error(made.write_error_text);
    close_file_in_progress(made);
}

// The old content under the work file's name: a second link to the old file where the file
// system allows one, else a copy with the old file's owner and mode.
static void make_undo_copy(const AreaUpdate& update, FileInProgress& undo) {
    const std::string work_path = native_path(system_file_path(update.kind->work_file_name));
    undo.final_path = work_path;
    undo.path = private_name_for(work_path);
    if (link_file(update.target_path, undo.path)) {
        FileIdentity linked;
        note_in_progress(undo.path);
        if (identify_path(undo.path, linked) && same_file(linked, update.old_identity))
            return;
        remove_file(undo.path);
        forget_in_progress(undo.path);
    }
    start_file(work_path, NewFileAccess::OwnerOnly, work_file_open_error_text,
               work_file_write_error_text, undo);
    write_to_file(undo, update.areas.bytes.data, update.areas.bytes.size);
    give_old_metadata(undo, update.old_identity);
    close_file_in_progress(undo);
}

// Renaming between two names of one file does nothing, which would leave the private name.
static void put_undo_in_place(FileInProgress& undo) {
    FileIdentity there;
    FileIdentity ours;
    errno = 0;
    if (identify_path(undo.final_path, there) && identify_path(undo.path, ours) &&
        same_file(there, ours)) {
        if (!remove_file(undo.path))
            report_error(work_file_write_error_text);
    } else if (!rename_file(undo.path, undo.final_path)) {
        report_error(work_file_write_error_text);
    }
    forget_in_progress(undo.path);
}

// A sorted list or new file from an older version of the tool, or from a run that was stopped,
// must not pass for part of this run's work.
static void remove_stale_work_files(const AreaKind& kind) {
    for (const std::string_view name : {kind.sorted_list_file_name, kind.new_file_name}) {
        const std::string path = native_path(system_file_path(name));
        FileIdentity identity;
        if (!identify_path(path, identity) || identity.type == FileType::Directory)
            continue;
        errno = 0;
        if (!remove_file(path) && errno != ENOENT)
            report_error("Error removing " + std::string(name));
    }
}

// The host may have written the file while we worked; replacing it would lose that silently.
static void refuse_if_changed(const AreaUpdate& update) {
    FileIdentity open_now;
    FileIdentity named_now;
    errno = 0;
    if (!identify_file(update.old_file, open_now))
        report_error(update.kind->read_error_text);
    const FileIdentity& old = update.old_identity;
    if (!identify_path(update.target_path, named_now) || !same_file(named_now, old) ||
        open_now.size != old.size || open_now.modified != old.modified)
        refuse_area_file(*update.kind, "was changed by another program while Zelmor worked on it");
}

static void warn_after_commit(const AreaUpdate& update, RenameOutcome outcome,
                              const std::string& ownership) {
    // The new content is in place: a failure report would have the operator run the command a
    // second time, which for a move would move the block again.
    if (outcome == RenameOutcome::RenamedNotDurable)
        report_system_note(
            update.target_path +
            " is replaced, but the system could not confirm that it reached the disk");
    if (update.old_identity.links > 1)
        report_note("warning: " + std::string(update.kind->area_file_name) +
                    " had other hard links; those names keep the old content");
    if (!ownership.empty())
        report_note(ownership);
}

void commit_area_update(AreaUpdate& update, const AreaLayout& layout) {
    FileInProgress new_file;
    std::string ownership;
    write_new_file(update, layout, new_file, ownership);
    FileInProgress undo;
    make_undo_copy(update, undo);
    remove_stale_work_files(*update.kind);
    refuse_if_changed(update);
    put_undo_in_place(undo);
    release_before_rename(update.old_file);
    errno = 0;
    const RenameOutcome outcome = rename_over(new_file.path, update.target_path);
    if (outcome == RenameOutcome::NotRenamed)
        report_error(update.kind->replace_error_text);
    forget_in_progress(new_file.path);
    mark_work_done();
    warn_after_commit(update, outcome, ownership);
}
