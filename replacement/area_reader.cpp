// Reaching the area file from RA and reading it, with the refusals that what is found there
// calls for.
#include "replacement/area_reader.h"

#include "platform/library_path.h"
#include "platform/report.h"
#include "platform/system.h"
#include "replacement/file_in_progress.h"
#include "rules/name_order.h"
#include "rules/report_texts.h"
#include "rules/shown_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <system_error>

// The system directory as RA gives it. An unset or empty RA is reported and stops.
static std::string system_directory() {
    // read_environment fills this by reference, and its outcome says whether the text may be used;
    // refuse does not return, so the last line is reached only with a usable, non-empty value.
    std::string directory;
    const VariableOutcome outcome = read_environment("RA", directory);
    if (outcome == VariableOutcome::Unset)
        refuse(ra_unset_text);
    if (outcome == VariableOutcome::Unreadable)
        refuse("RA holds a character that is not Unicode text; set RA to the host's system "
               "directory");
    // A variable that is set to nothing passes both outcome checks above, so it needs this test of
    // its own.
    if (directory.empty())
        refuse(ra_empty_text);
    return directory;
}

// The problem is a clause whose subject is the area file's name, without a full stop, since ";
// nothing was changed" is put after it. That ending makes it fit only for callers that have not
// yet replaced the area file.
void refuse_area_file(const AreaKind& kind, std::string_view problem) {
    refuse(std::string(kind.area_file_name) + " " + std::string(problem) + "; nothing was changed");
}

void refuse_area_file(const AreaKind& kind, std::string_view problem, std::string_view next_step) {
    refuse(std::string(kind.area_file_name) + " " + std::string(problem) + "; nothing was changed",
           next_step);
}

static std::string set_ra_next_step(const AreaKind& kind) {
    return written_text(0, [&](TextWriter& writer) { write_set_ra_step(writer, kind); });
}

// A host copied from DOS may hold its files in lower case; the tool matches only the names as
// the host's programs write them.
static std::string name_in_another_case(const AreaKind& kind, const SystemFolder& folder) {
    std::vector<std::string> names;
    // A folder that cannot be listed gives the same empty answer as one without such a name, so
    // the operator still gets the open error, with the general advice.
    if (list_names(folder, names))
        return {};
    const std::string wanted = fold_to_lower_case(kind.area_file_name);
    for (const std::string& name : names) {
        // With MESSAGES.RA wanted, "messages.ra" and "Messages.ra" both match. The exact name is
        // skipped because it may have appeared since the open failed, and the advice would then be
        // to rename a file to its own name.
        if (name != kind.area_file_name && fold_to_lower_case(name) == wanted)
            return name;
    }
    return {};
}

static std::string open_failure_next_step(const AreaKind& kind, SystemError error,
                                          const SystemFolder& folder) {
    const std::string file(kind.area_file_name);
    if (error.code == EACCES || error.code == EPERM)
        return "you may not read " + file + "; run as a user who may, such as its owner";
    // An empty answer means there is no advice for this cause; fail_to_open then leaves the second
    // line out.
    if (error.code != ENOENT)
        return {};
    // The folder is listed only once the name is known to be missing, since another spelling
    // explains no other failure.
    const std::string other = name_in_another_case(kind, folder);
    if (other.empty()) {
        const std::string path = full_folder_path(folder);
        return written_text(
            path.size(), [&](TextWriter& writer) { write_no_area_file_step(writer, kind, path); });
    }
    return full_folder_path(folder) + " holds " + shown_text(other) + ", not " + file +
           ": names are matched in upper case, as the host writes them; rename it to " + file;
}

[[noreturn]] static void fail_to_open(const AreaKind& kind, SystemError error,
                                      const SystemFolder& folder, const std::string& name) {
    const std::string tried = std::string(path_tried_words) + full_path(folder, name);
    const std::string next_step = open_failure_next_step(kind, error, folder);
    if (next_step.empty())
        fail(kind.open_error_text, error, {tried});
    fail(kind.open_error_text, error, {tried, next_step});
}

// Where RA itself is missing or no folder, the operator is told so: a typo in RA and a missing
// area file read alike otherwise.
static std::string system_folder_problem(const std::string& folder) {
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(library_path(folder), error);
    const std::string shown = shown_text(folder);
    const auto problem_text = [&shown](SystemFolderProblem problem) {
        return written_text(shown.size(), [&](TextWriter& writer) {
            write_system_folder_problem(writer, shown, problem);
        });
    };
    // The type is tested without looking at the error, because status may set the error as well
    // when the path does not exist. It follows links, so a link that leads nowhere counts as
    // missing too.
    if (status.type() == std::filesystem::file_type::not_found)
        return problem_text(SystemFolderProblem::Missing);
    // When status fails for another reason, its type is not directory either. Without the test of
    // the error, a folder the user may not look into would be reported as no folder.
    if (!error && status.type() != std::filesystem::file_type::directory)
        return problem_text(SystemFolderProblem::NotAFolder);
    return {};
}

void open_system_folder(const AreaKind& kind, SystemFolder& folder) {
    const std::string path = native_path(system_directory());
    const SystemError error = open_folder(path, folder);
    if (!error)
        return;
    // The path shown is that of the area file inside the folder, although it was the folder that
    // could not be opened.
    const std::string tried = std::string(path_tried_words) +
                              absolute_path(path_in(path, std::string(kind.area_file_name)));
    // Looked up only after the open has failed, to explain it; the cause reported stays the error
    // of the open itself.
    const std::string problem = system_folder_problem(path);
    if (problem.empty() && (error.code == EACCES || error.code == EPERM))
        fail(kind.open_error_text, error,
             {tried, "you may not open the folder RA names; run as a user who may"});
    if (problem.empty())
        fail(kind.open_error_text, error, {tried});
    fail(kind.open_error_text, error, {tried, problem, set_ra_next_step(kind)});
}

void find_area_file(const AreaKind& kind, const SystemFolder& system_folder, FoundFile& found) {
    const std::string name(kind.area_file_name);
    const Result<FindOutcome> outcome = find_file(system_folder, name, found);
    if (outcome.outcome == FindOutcome::Found)
        return;
    if (outcome.outcome == FindOutcome::UntrustedLink)
        refuse_area_file(kind,
                         "leads through the link " + absolute_path(found.link_path) +
                             ", which belongs to " + shown_text(owner_name(found.link_owner)) +
                             ", neither you nor the owner of the folder it stands in",
                         "a link that another user could have planted is not followed; it must "
                         "belong to you or to the owner of its folder: replace it with one of "
                         "theirs, or set RA to the folder that holds the area file");
    // A link path together with ENOENT means that a link was followed and its target is missing.
    // This has to come before fail_to_open, which would look for the name in another case and
    // never mention the link.
    if (outcome.error.code == ENOENT && !found.link_path.empty())
        refuse_area_file(kind,
                         "leads through the link " + absolute_path(found.link_path) +
                             " to a file that does not exist",
                         "point the link at the area file, or put the area file where it "
                         "leads");
    fail_to_open(kind, outcome.error, system_folder, name);
}

const SystemFolder& folder_of_found(const FoundFile& found, const SystemFolder& searched) {
    // The result refers into one of the two arguments, so both must outlive it.
    return found.in_searched_folder ? searched : found.folder;
}

// Opened without waiting, so that a FIFO is refused rather than read without end.
void open_area_file(const AreaKind& kind, const SystemFolder& folder, const std::string& name,
                    SystemFile& file, FileIdentity& identity) {
    FileIdentity named;
    const std::string_view not_regular_next_step = not_regular_area_file_step;
    // A name that cannot be identified is not reported here: the open below meets the same trouble
    // and reports it with its cause.
    if (!identify_name(folder, name, named).failed && named.type != FileType::Regular)
        refuse_area_file(kind, not_regular_problem_text, not_regular_next_step);
    if (const SystemError error = open_for_reading(folder, name, file))
        fail_to_open(kind, error, folder, name);
    if (const SystemError error = identify_file(file, identity))
        fail(kind.read_error_text, error);
    // The name may have come to lead to another file between the first check and the open, so the
    // type is checked again on the open file. Callers take size and sameness from this identity.
    if (identity.type != FileType::Regular)
        refuse_area_file(kind, not_regular_problem_text, not_regular_next_step);
}

void read_areas(const AreaKind& kind, SystemFile& file, std::uint64_t size,
                AreaFileContent& areas) {
    // Where size_t has 32 bits, a size of 4294967296 would become 0 in the cast below.
    if (size > SIZE_MAX)
        refuse_for_memory();
    if (const SystemError error = map_file(file, static_cast<std::size_t>(size), areas.bytes)) {
        if (error.code == ENOMEM)
            refuse_for_memory();
        fail(kind.read_error_text, error);
    }
    areas.record_size = kind.record_size;
    // The division drops a last record cut short: 1000 bytes in records of 300 give 3 areas, while
    // bytes.size stays 1000.
    areas.count = areas.bytes.size / kind.record_size;
}

void warn_unfit_size(const AreaKind& kind, std::uint64_t size) {
    const SizeFitness fitness = size_fitness(kind, size);
    for (const SizeProblem problem : size_problem_order) {
        if (has_size_problem(fitness, problem))
            warn(written_text(0, [&](TextWriter& writer) {
                write_size_warning(writer, kind, fitness, problem);
            }));
    }
}

void look_at_area_file(const AreaKind& kind, LookedAtAreaFile& looked) {
    // Only the address is kept, so the kind must outlive looked.
    looked.kind = &kind;
    open_system_folder(kind, looked.system_folder);
    find_area_file(kind, looked.system_folder, looked.found);
    open_area_file(kind, folder_of_found(looked.found, looked.system_folder), looked.found.name,
                   looked.file, looked.identity);
    // Counting whole records before the cap keeps count times record_size within the file's size,
    // so the product cannot overflow and a record cut short is not asked for: 1000 bytes in
    // records of 300 read as 900.
    const std::uint64_t count =
        std::min<std::uint64_t>(looked.identity.size / kind.record_size, most_areas);
    read_areas(kind, looked.file, count * kind.record_size, looked.areas);
}
