// Every command that ends in a refusal, a failure or a result other than the usual one, as one
// table run on the executable: the words, how the host differs from the usual one, and exactly
// what reaches standard output and standard error, with the exit status. A message on the wrong
// stream fails as surely as a wrong one. After a refusal both area files, and everything else
// in the system folder and the working folder, are as they were byte for byte; a run that
// succeeds leaves exactly the listing or the rebuilt area file that it should, and no more.
#include "cli/command_line.h"
#include "rules/area_history.h"
#include "tests/support/area_fixture.h"
#include "tests/support/area_models.h"
#include "tests/support/change_summary.h"
#include "tests/support/dos_runner.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_host.h"
#include "tests/support/tool_copy.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Six areas, of which 2 and 6 have empty names, so a listing shows four lines and keeps the real
// numbers: 1, 3, 4 and 5. The order matters to the rows below: areas 3 and 4 are already in order,
// so SORT 3 4 changes nothing, while Alpha after zeta gives SORT ALL something to do. Changing a
// name or the count means changing each expected "4 of them named", "1 to 6" and past-the-end text
// that rests on it.
const std::vector<std::string> host_names = {"General", "", "Local Sales", "zeta", "Alpha", ""};
// Written out by hand rather than built from host_names, so that the listing is checked against
// fixed bytes. Lines end in CR LF on every system, and an empty area leaves no line but still uses
// up its number.
const std::string host_listing = "1 General\r\n3 Local Sales\r\n4 zeta\r\n5 Alpha\r\n";

// Picks the one test that runs a row, since run_rows takes only the rows whose value equals its
// own. PosixOnly rows need links, FIFOs, an empty variable or a system's own wording;
// PermissionBits rows need a user whom permission bits stop, so under root they run as another
// user.
enum class Portability { Portable, PosixOnly, PermissionBits };

// Whether a run that succeeds has exchanged the area file and the work file, as UNDO does.
enum class Exchanged { No, Yes };

// What the same words give after --dry-run: the same status and refusal, or success where the
// failure is one that only writing meets (a full disk, a folder where a file is renamed to).
enum class PreviewResult { AsTheRow, Succeeds };

// Changes the usual host, or the run, before the run: a broken area file, RA elsewhere.
using Prepare = std::function<void(TestHost&, ToolRun&)>;

// The area file a run that rebuilds it leaves, from the old one.
using Rebuilt = std::function<std::string(const AreaKind&, const std::string&)>;

// Rows name their fields; a field a row leaves out keeps the usual: nothing on standard error,
// the usual host, no listing, the area file as it was, and a row that runs everywhere.
struct CommandRow {
    // Shown in the trace when a check fails, and also the key by which the DOS run finds a row in
    // rows_left_out_on_dos, posix_rows_run_on_dos and dos_error_words_of_rows. Rewording a
    // description that one of those tables names means rewording it there too, or the row is
    // treated like any other on DOS.
    std::string description;
    // The words as typed, without --dry-run, which the preview run puts in front itself. In rows
    // that reach an operation, word 0 is the kind and word 1 the operation; expected_error and
    // lists_on_console read word 1 to tell what the row does.
    std::vector<std::string> words;
    // Also decides whether `rebuilt` and `exchanged` count at all: with a status other than 0,
    // neither alters the files or the summary that are expected.
    int status;
    // Standard output with plain line feeds and the same path placeholders as `error`. The DOS
    // checks turn the line ends into CR LF themselves, so a row is written once for both builds.
    std::string output;
    // "{system}" and "{working}", with any path under them that follows, stand for the paths
    // as the tool sees them; "{unique}" for the hexadecimal digits that make a name unique.
    std::string error = {};
    // Called once the host's files exist and before the folders are recorded, so whatever it makes
    // or removes belongs to the "before" that the run is held to. It is called afresh for the
    // preview, on a new host.
    Prepare prepare = {};
    // What a run that writes a listing leaves in it.
    std::optional<std::string> listing = {};
    // Applied to the area file's bytes as recorded before the run. Where it gives back the same
    // bytes, the row expects no write at all: no work file, no kept state and no history index.
    Rebuilt rebuilt = {};
    // Set for an UNDO that succeeds. The check then swaps the area file and the work file in what
    // it expects, and adds the undo summary to the expected standard error.
    Exchanged exchanged = Exchanged::No;
    // A row keeps the default only if its messages and its preparation hold on every system the
    // tests run on. On DOS a row marked otherwise is run only if posix_rows_run_on_dos names it.
    Portability portability = Portability::Portable;
    // With Succeeds, the preview must end with status 0 and its two streams are not compared with
    // the row's, except that standard output must not claim a write. Both folders must still be
    // unchanged.
    PreviewResult preview = PreviewResult::AsTheRow;
};

// The letters that may follow a path in an expected message. A colon, semicolon or full stop
// straight after a placeholder would be taken as part of the path, so the texts below put a blank,
// a comma or a line end there. A path with a blank in its name would be cut short at the blank.
bool ends_a_path(char letter) {
    return letter == ' ' || letter == ',' || letter == '\n';
}

// How the tested executable names a path on the host: path_for_tool, or a DOS drive's path.
using PathShown = std::function<std::string(const fs::path&)>;

// Fills in each placeholder together with the path written after it, so that the whole path goes
// through shown_path and comes out with the separators of the system under test. For
// "{system}/missing/FILES.RA" and a DOS path function, the result is of the form
// R:\S001\missing\FILES.RA, not a mixture of both kinds of slash.
std::string with_paths(std::string text, const TestHost& host,
                       const PathShown& shown_path = path_for_tool) {
    const std::pair<std::string, fs::path> bases[] = {{"{system}", host.system.path},
                                                      {"{working}", host.working.path}};
    for (const auto& [placeholder, base] : bases) {
        for (auto at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at)) {
            std::size_t end = at + placeholder.size();
            while (end < text.size() && !ends_a_path(text[end]))
                ++end;
            const std::size_t after = at + placeholder.size();
            const std::string below = text.substr(after, end - after);
            // The first character of `below` is the slash after the placeholder. It has to go,
            // because joining a path with one that begins with a slash would drop the base and
            // leave only "/missing".
            const fs::path path = below.empty() ? base : base / below.substr(1);
            const std::string shown = shown_path(path);
            text.replace(at, end - at, shown);
            // The search goes on after the text put in, so a folder whose own name happened to
            // hold a placeholder would not be filled in a second time.
            at += shown.size();
        }
    }
    return text;
}

constexpr std::string_view unique = "{unique}";

bool is_hex_digit(char letter) {
    return (letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'f');
}

// The text, with each "{unique}" in the expected one taken by one or more hexadecimal digits.
bool matches(std::string_view actual, std::string_view expected) {
    // Compares up to the first placeholder, takes the digits there, and calls itself on the rest
    // of both texts, so an expected text may hold several. Without a placeholder it is plain
    // equality, which is how most rows are compared.
    const std::size_t at = expected.find(unique);
    if (at == std::string_view::npos)
        return actual == expected;
    // Equality here also proves that `actual` is at least `at` characters long: a shorter text
    // gives a shorter prefix and fails. Only then may `at` be used as a position in it below.
    if (actual.substr(0, at) != expected.substr(0, at))
        return false;
    // Takes as many digits as there are, without trying fewer. An expected text must therefore not
    // put a hexadecimal digit right after the placeholder: "{unique}a" against "12a" would use up
    // all three characters and leave nothing for the "a".
    std::size_t end = at;
    while (end < actual.size() && is_hex_digit(actual[end]))
        ++end;
    // At least one digit is required, so a name whose unique part is missing fails. For
    // "f-{unique}.x" and "f-0a.x", `at` is 2 and `end` is 4, and ".x" is compared with ".x".
    return end > at && matches(actual.substr(end), expected.substr(at + unique.size()));
}

// What a folder holds, name by name: a regular file's bytes, or what else the name is.
std::map<std::string, std::string> contents_of(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : names_in(folder)) {
        // The link itself is looked at, not what it points to, so a link at a file's name differs
        // from a file with the same bytes. Only regular files are read: opening a FIFO to read
        // would wait for a writer. A folder is recorded by its type alone, so changes inside a
        // subfolder do not show.
        const fs::file_type type = fs::symlink_status(folder / name).type();
        contents[name] =
            type == fs::file_type::regular
                ? read_file_bytes(folder / name)
                : "(not a regular file: " + std::to_string(static_cast<int>(type)) + ")";
    }
    return contents;
}

// Permission bits do not stop root, so where the tests run as root the rows that rest on them
// run a copy of the tool as this user, who is given the host's folders first.
constexpr unsigned unprivileged_user = 4242;

// Gives over everything below the folder and the folder itself. The owner matters because the rows
// set the owner's permission bits: the tool must meet them as the owner does, and a folder still
// owned by root would refuse it for another reason.
void give_to_unprivileged_user(const fs::path& folder) {
    const auto give = [](const fs::path& path) {
        // lchown changes a link and not its target, so a link that a row made cannot hand over a
        // file outside the folder. A failure ends the whole test program, since the row would
        // otherwise run with the wrong owner and give a misleading result.
        if (::lchown(path.c_str(), unprivileged_user, unprivileged_user) != 0)
            std::abort();
    };
    // Given separately because the iterator names only what is below the folder, not the folder.
    give(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        give(entry.path());
}

// One value for both uses: the copy of the tool is made for this user, and the runs are started as
// this user. The two must agree, or the user might not be able to run the copy.
const RunAs unprivileged = {unprivileged_user, unprivileged_user, {}};

// Must follow the row's own preparation, so that files made there change owner as well. Both
// folders are given, because a listing is written in the working folder while SORT, MOVE and UNDO
// write in the system folder.
void run_as_unprivileged_user(const TestHost& host, ToolRun& run, const ToolCopy& tool) {
    give_to_unprivileged_user(host.system.path);
    give_to_unprivileged_user(host.working.path);
    run.run_as = unprivileged;
    run.tool = tool.path;
}

// The kind whose area file or work file has the name, so that a difference in it shows by
// record.
const AreaKind* kind_of_file(const std::string& name) {
    // Both kinds are searched, since the usual host holds the area files of both and either may
    // turn up in a comparison. Null means a file compared as plain bytes, such as a listing or a
    // leftover.
    for (const AreaKind* kind : area_kinds()) {
        if (name == kind->area_file_name || name == kind->work_file_name)
            return kind;
    }
    return nullptr;
}

using Contents = std::map<std::string, std::string>;

// The map keeps its names sorted, so two lists made here can be compared directly, whatever order
// the folders were read in.
std::vector<std::string> names_of(const Contents& contents) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : contents)
        names.push_back(name);
    return names;
}

// Compares in two steps: first the whole list of names, which catches files added or lost, then
// the content of each expected file. Both folders of every run end here, so the tool cannot leave
// an extra file or touch the other kind's area file unnoticed.
void expect_contents(const Contents& now, const Contents& expected, const char* folder) {
    EXPECT_EQ(names_of(now), names_of(expected)) << "the names in the " << folder;
    for (const auto& [name, bytes] : expected) {
        const auto found = now.find(name);
        // A missing name has already failed in the comparison of names, so it is passed over here
        // instead of being reported twice.
        if (found == now.end() || found->second == bytes)
            continue;
        // Area files are compared by same_area_file, so that a failure points at the record that
        // differs rather than printing two long binary strings.
        if (const AreaKind* kind = kind_of_file(name))
            EXPECT_TRUE(same_area_file(*kind, found->second, bytes)) << name;
        else
            EXPECT_EQ(found->second, bytes) << name;
    }
}

// The system folder as the row leaves it: as it was, or with the rebuilt area file and the old
// one kept as the work file; a rebuild that changes nothing writes nothing.
void expect_system_folder(const CommandRow& row, const TestHost& host, Contents expected) {
    const std::string area_name(host.kind.area_file_name);
    const std::string work_name(host.kind.work_file_name);
    const Contents now = contents_of(host.system.path);
    // Whether the run put a new area file in place. Only then may the system folder hold a history
    // index that was not there before, so an index left by a sort that changed nothing fails as an
    // extra name.
    bool committed = false;
    // The area file may be missing from the recorded folder, where a row removed it; `at` below
    // would then throw.
    if (row.rebuilt && row.status == 0 && expected.contains(area_name)) {
        // Copied before the entry is overwritten, as the same bytes are wanted again as the new
        // work file.
        const std::string old_area_file = expected.at(area_name);
        expected[area_name] = row.rebuilt(host.kind, old_area_file);
        committed = expected[area_name] != old_area_file;
        // The work file that was there moves on to be kept state 2, and this must be noted before
        // its entry is overwritten below. With "Earlier" as the work file and a SORT ALL that
        // changes the order, the folder ends with the sorted area file, the usual one as the work
        // file, and "Earlier" as state 2.
        if (committed && expected.contains(work_name))
            expected[state_file_name(host.kind, 2)] = expected.at(work_name);
        if (committed)
            expected[work_name] = old_area_file;
    }
    // An exchange commits too, so after UNDO the index is allowed as well, although `rebuilt` is
    // not set.
    committed = committed || (row.exchanged == Exchanged::Yes && row.status == 0);
    // The index names the files by their serial numbers and the time: its bytes are the tool's.
    const std::string index = history_index_name(host.kind);
    // The index is taken as found, which leaves its bytes unchecked. Its name is still checked,
    // and on a run that committed nothing it must be as it was.
    if (committed && now.contains(index))
        expected[index] = now.at(index);
    // UNDO keeps both files and only changes their places, so UNDO twice would lead back to the
    // start. Nothing moves to state 2 here, unlike after a rebuild. Taking both references at once
    // is allowed, as adding an entry to a map leaves references to the others valid.
    if (row.exchanged == Exchanged::Yes && row.status == 0)
        std::swap(expected[area_name], expected[std::string(host.kind.work_file_name)]);
    expect_contents(now, expected, "system folder");
}

// A rebuild or an exchange tells on standard error what it changed, or for a preview what it
// would change, after anything else it said.
std::string expected_error(const CommandRow& row, const TestHost& host, const Contents& before,
                           Preview preview, const PathShown& shown_path = path_for_tool) {
    // The row's own text comes first and the summary is added after it, so rows with `rebuilt` or
    // `exchanged` leave the summary out of `error`.
    const std::string error = with_paths(row.error, host, shown_path);
    const auto area_file = before.find(std::string(host.kind.area_file_name));
    // A refused run changes nothing and has no summary, and without an area file there is nothing
    // to summarise. Both give the row's text alone.
    if (row.status != 0 || area_file == before.end())
        return error;
    // Whether a work file was there before the run alters the summary, so it is read from the
    // recorded folder and not from the folder after the run, where a rebuild has made one.
    const UndoBefore undo = before.contains(std::string(host.kind.work_file_name))
                                ? UndoBefore::Kept
                                : UndoBefore::None;
    // The row's words hold no --dry-run, so word 1 is the operation for a preview as well.
    // Anything but "move", in either case, counts as a sort; the value is used only where
    // `rebuilt` is set.
    const Rebuild rebuild = row.words.size() > 1 && fold_to_lower_case(row.words[1]) == "move"
                                ? Rebuild::Move
                                : Rebuild::Sort;
    // The new content is worked out from the recorded bytes by the test's own sort or move, so the
    // summary is checked against an independent result and not against what the tool wrote.
    if (row.rebuilt)
        return error + expected_summary(host.kind, area_file->second,
                                        row.rebuilt(host.kind, area_file->second), preview, undo,
                                        rebuild);
    // A successful exchange needs the work file's old bytes, to say what the area file changes
    // into.
    const auto work_file = before.find(std::string(host.kind.work_file_name));
    if (row.exchanged == Exchanged::Yes && work_file != before.end())
        return error +
               expected_undo_summary(host.kind, area_file->second, work_file->second, preview);
    return error;
}

// The listing does not depend on the status: AREAS 5 2 writes it, then refuses the range with
// status 1, and the listing must be there. Without a listing in the row, the folder must be just
// as it was.
void expect_working_folder(const CommandRow& row, const TestHost& host, Contents expected) {
    if (row.listing.has_value())
        expected[std::string(host.kind.listing_file_name)] = *row.listing;
    expect_contents(contents_of(host.working.path), expected, "working folder");
}

// A run ready to start, with the content of both folders at that moment. The run works on the
// host's folders, so the host must be kept for as long as this is in use.
struct PreparedRun {
    ToolRun run;
    Contents system_before;
    Contents working_before;
};

// Used by the plain, the preview and the DOS runs, so all three start from the same state. The
// order is fixed: the row's changes, then the change of owner, then the record of both folders.
// Recording any earlier would blame the tool for what the row's own preparation did.
PreparedRun prepare_run(const CommandRow& row, TestHost& host, const ToolCopy* unprivileged_tool,
                        std::vector<std::string> words) {
    ToolRun run = host.run_of(std::move(words));
    if (row.prepare)
        row.prepare(host, run);
    // Only permission rows change user, and only if a copy of the tool was given. Where the tests
    // do not run as root, the pointer is null and the bits already stop the user running them.
    if (row.portability == Portability::PermissionBits && unprivileged_tool != nullptr)
        run_as_unprivileged_user(host, run, *unprivileged_tool);
    return {run, contents_of(host.system.path), contents_of(host.working.path)};
}

// `unprivileged_tool` is given where the tests run as root: the rows that rest on permission
// bits then run it as the unprivileged user.
void run_command_row(const CommandRow& row, const AreaKind& kind,
                     const ToolCopy* unprivileged_tool) {
    // Each row gets a new host, so no row sees what another left. The area file of the other kind
    // is there too, and the folder comparison shows if a command touched it.
    TestHost host(kind, host_names, AreaFiles::OfBothKinds);
    const PreparedRun prepared = prepare_run(row, host, unprivileged_tool, row.words);
    const ToolResult result = run_tool(prepared.run);
    // Named from here on in each failure of this row; without it, a failure in a table of many
    // rows would show only the line of the check.
    SCOPED_TRACE(described(row.words) + ": " + row.description);
    EXPECT_FALSE(result.killed_by_signal);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.output, with_paths(row.output, host));
    const std::string error = expected_error(row, host, prepared.system_before, Preview::Off);
    // Placeholders for unique names rule out a plain comparison. The EXPECT_EQ is reached only
    // once matches has failed, and prints the two texts side by side.
    if (!matches(result.error, error)) {
        EXPECT_EQ(result.error, error);
    }
    expect_system_folder(row, host, prepared.system_before);
    expect_working_folder(row, host, prepared.working_before);
}

// True for AREAS with "-" as the next word, where standard output carries the listing itself. The
// previews skip the comparison of standard output for such rows.
bool lists_on_console(const CommandRow& row) {
    return row.words.size() > 2 && fold_to_lower_case(row.words[1]) == "areas" &&
           row.words[2] == "-";
}

// A preview of AREAS says where the listing would go before the range is refused, and a real
// run how many areas it listed there.
std::string without_line_starting(const std::string& error, std::string_view start) {
    // Drops the first line only if it begins with `start`; any other text comes back as it was. A
    // text with that start and no line end also comes back whole, because npos + 1 is 0.
    if (!error.starts_with(start))
        return error;
    return error.substr(error.find('\n') + 1);
}

// Applied to what the tool printed, while the "Zelmor: listed " line is dropped from what the row
// expects. The two differ only in these lines, so what remains, such as the refusal of the range 5
// to 2, can be compared.
std::string without_listing_preview(const std::string& error) {
    return without_line_starting(error, "Zelmor: would write the listing to ");
}

// The same words after --dry-run: every check the row's command makes, with the same status and
// refusal, and nothing in either folder touched. What a rebuild or an exchange would change is
// told in the conditional. Standard output is the row's less the word that claims a write, and
// never holds one.
void run_preview_row(const CommandRow& row, const AreaKind& kind,
                     const ToolCopy* unprivileged_tool) {
    TestHost host(kind, host_names, AreaFiles::OfBothKinds);
    std::vector<std::string> words = row.words;
    // The option has to be the first word; anywhere later it is refused with not_first, as rows
    // below check.
    words.insert(words.begin(), "--dry-run");
    const PreparedRun prepared = prepare_run(row, host, unprivileged_tool, words);
    const ToolResult result = run_tool(prepared.run);
    SCOPED_TRACE(described(words) + ": " + row.description);
    const bool as_the_row = row.preview == PreviewResult::AsTheRow;
    EXPECT_FALSE(result.killed_by_signal);
    EXPECT_EQ(result.status, as_the_row ? row.status : 0);
    // With "-", a preview's standard output is left out of the comparison. For the other rows it
    // is the row's text passed through previewed_output.
    if (!lists_on_console(row) && as_the_row) {
        EXPECT_EQ(result.output, previewed_output(kind, with_paths(row.output, host)));
    }
    // Checked for every preview, also where the output was not compared above.
    EXPECT_FALSE(claims_a_write(result.output)) << result.output;
    const std::string error = without_line_starting(
        expected_error(row, host, prepared.system_before, Preview::On), "Zelmor: listed ");
    // Standard error is compared for refusals and for commands that tell of a change. A row that
    // succeeds without either, such as a plain AREAS or a command with nothing to do, has its
    // preview judged by the status, the standard output and the untouched folders.
    const bool told = row.status != 0 || row.rebuilt || row.exchanged == Exchanged::Yes;
    if (as_the_row && told && !matches(without_listing_preview(result.error), error)) {
        EXPECT_EQ(result.error, error);
    }
    // Held to the recorded content itself and not to expect_system_folder, which would look for
    // the rebuilt file. That is the heart of a preview: after it, both folders are as they were.
    expect_contents(contents_of(host.system.path), prepared.system_before, "system folder");
    expect_contents(contents_of(host.working.path), prepared.working_before, "working folder");
}

// Words that begin with an option of their own have no preview to run.
void run_row(const CommandRow& row, const AreaKind& kind, const ToolCopy* unprivileged_tool) {
    // The plain run and the preview each build their own host, so the files written by the first
    // cannot hide a fault in the second. Rows with no words, or beginning with "--help" or "/?",
    // run once; a row whose kind is an empty word still has its preview.
    run_command_row(row, kind, unprivileged_tool);
    if (!row.words.empty() && !row.words[0].starts_with('-') && !row.words[0].starts_with('/'))
        run_preview_row(row, kind, unprivileged_tool);
}

// Puts the kind's word in front, so one list of words serves both kinds. The operation then stands
// at index 1, where expected_error looks for it.
std::vector<std::string> words_of(const AreaKind& kind, std::vector<std::string> words) {
    words.insert(words.begin(), std::string(kind.command_word));
    return words;
}

// The refused word is quoted as it was typed, even if empty or holding a blank. When several words
// are bad, the first is named: AREAS -5 99999999999 names "-5". The range in the text covers
// 65535, which as an upper area means the same as -1.
std::string not_a_number(const std::string& word) {
    return "Zelmor: \"" + word +
           "\" is not an area number; area numbers are whole numbers from 1 to 65535, or -1 for "
           "the last area\nZelmor: see zelmor --help for the commands and their numbers\n";
}

// For a word after all those the operation takes. UNDO 1 2 names "2", so one word after UNDO is
// allowed, and SORT 2 4 6 x names "x", as SORT may have a fifth word.
std::string extra_word(const std::string& word) {
    return "Zelmor: extra word \"" + word + "\"" + help_hint;
}

// For an option the tool does not have, such as -v. One that it has but finds in the wrong place
// gets not_first instead.
std::string unknown_option(const std::string& word) {
    return "Zelmor: unknown option \"" + word + "\"; see zelmor --help\n";
}

// Given for the preview's option in its long and its short form, wherever it is not in front.
// Refusing it matters: a user who typed it last expects that nothing is written.
std::string not_first(const std::string& word) {
    return "Zelmor: \"" + word + "\" must be the first word; see zelmor --help\n";
}

// Quotes the word with its blanks and letter case, so "areas " is refused as typed and not
// trimmed, unlike the area numbers, which may have blanks around them.
std::string unknown_operation(const std::string& word) {
    return "Zelmor: unknown operation \"" + word + "\"" + help_hint;
}

// Follows a "Error opening" line, which gives only the file's name, with the full path. The line
// end after the path is what tells with_paths where the path stops.
std::string tried(const std::string& path) {
    return "Zelmor: the path tried was " + path + "\n";
}

// `folder` is given as a placeholder, and the comma after it ends the path for with_paths. The
// text promises that the unfinished file is removed, and the folder comparison holds the tool to
// that.
std::string did_not_fit(const std::string& folder) {
    return "Zelmor: the new file did not fit in " + folder +
           ", and what Zelmor made of it is removed; nothing was changed: free some space, or "
           "raise the limit on file sizes, and run the command again\n";
}

// For a system folder that exists but lacks the area file. Where the folder itself is missing or
// is a file, the rows expect a different line about RA.
std::string no_area_file(const AreaKind& kind) {
    const std::string file(kind.area_file_name);
    return "Zelmor: there is no " + file +
           " in {system}, the folder RA names; set RA to the host's system folder, the one that "
           "holds " +
           file + "\n";
}

// Area 0 is refused before any file is looked at for a range, with nothing but the banner on
// standard output. The same text serves for a lower area and for a destination of 0.
const std::string area_zero =
    "Zelmor: area numbers start at 1\nZelmor: there is no area 0: the first area is area 1\n";
// These two are the host's own texts and belong on standard output, after the banner, while the
// line that explains them goes to standard error. A row that expects one of them thus checks both
// streams.
const std::string lower_above_upper = "Lower area less than upper\n";
const std::string upper_too_large = "Upper too large\n";

// The host's texts name no number; the line after them on standard error does.
std::string lower_above(unsigned lower, unsigned upper) {
    // Only for two numbers given as such. Where -1 is involved, other texts are expected, because
    // the number typed is not the number compared.
    return "Zelmor: the lower area " + std::to_string(lower) + " is above the upper area " +
           std::to_string(upper) + "; give the lower area first\n";
}

// Stops just before the upper area's number, which the rows add with the rest of the line: SORT -1
// 5 ends in "5; give the lower area first". As a lower area, -1 is read as 65535 and not as the
// last area of the file.
const std::string last_as_lower =
    "Zelmor: -1 and 65535 stand for the last area only as the upper area; as the lower area they "
    "are area 65535, which is above the upper area ";

// After the host's range error, which says "Message area" for both kinds, the line says so for
// file areas.
enum class HostRangeError { No, Yes };

// `which` is "upper" or "lower", and `areas` is what the file holds, which is also the most that
// can be given. For SORT 1 7 on the usual host it says 6 areas, upper area 7, and at most 6.
std::string past_the_end(const AreaKind& kind, unsigned areas, const std::string& which,
                         unsigned number, HostRangeError after = HostRangeError::No) {
    // The kind is told by its address, so the argument has to be the shared file_areas object
    // itself; an equal copy would get the text for message areas. The remark is added only where
    // the host's range error was printed before it.
    const std::string host_word =
        &kind == &file_areas && after == HostRangeError::Yes
            ? " (the host's text says \"Message area\" for file areas too)"
            : "";
    return "Zelmor: " + std::string(kind.area_file_name) + " holds " + std::to_string(areas) +
           (areas == 1 ? " area" : " areas") + ", and the " + which + " area " +
           std::to_string(number) + " is past the last" + host_word + "; give at most " +
           std::to_string(areas) + ", or -1 for the last area; nothing was changed\n";
}

// For SORT without numbers, with only one, or with a word like "all " that is not quite ALL. The
// examples use the kind's own name, so a user can type them as they stand.
std::string sort_needs(const AreaKind& kind) {
    const std::string name(kind.command_name);
    return "Zelmor: SORT needs ALL, or a lower and an upper area number\nZelmor: for example, "
           "zelmor " +
           name + " SORT ALL, or zelmor " + name +
           " SORT 5 -1 for areas 5 to the last; see zelmor --help\n";
}

// All three numbers are required and ALL is not accepted. In the example, the four areas 20 to 23
// take the numbers from 5 to 5 + 4 - 1 = 8.
std::string move_needs(const AreaKind& kind) {
    return "Zelmor: MOVE needs a lower, an upper and a destination area number\nZelmor: for "
           "example, zelmor " +
           std::string(kind.command_name) +
           " MOVE 20 23 5 gives areas 20 to 23 the numbers 5 to 8; see zelmor --help\n";
}

// `end` is the destination plus the length less one. MOVE 1 2 65534 would end at 65535, and the
// largest destination for two areas is 65534 - 2 + 1 = 65533. MOVE 1 10 65530 would end at 65539,
// with 65525 as the limit. A destination of -1 is read as 65535, so two areas would end at 65536.
std::string past_the_last(unsigned end, unsigned length) {
    return "Zelmor: the moved areas would end at area " + std::to_string(end) +
           ", past area 65534; nothing was changed\nZelmor: the " + std::to_string(length) +
           (length == 1 ? " area" : " areas") +
           " of the block fit only from a destination of at most " +
           std::to_string(65534 - length + 1) + "\n";
}

// The one line of a command that has nothing to do, with or without a preview.
std::string nothing_to_do(const std::string& why) {
    // These runs end with status 0, because the user's wish already holds. Nothing is written, so
    // rows with this text set neither `rebuilt` nor `exchanged`.
    return "Zelmor: nothing to do: " + why + "; nothing was changed\n";
}

// The whole standard output of a sort that ran to its end, even one that found the range in order.
// `range` holds the numbers after ALL and -1 are worked out: SORT 2 -1 on six areas prints "2 to
// 6".
std::string sorting(const AreaKind& kind, const std::string& range) {
    return banner + "Sorting areas " + range + "\n" + sort_steps(kind.area_file_name) + "done\n";
}

// The new area file is made beside the old one, so the folder must take new files.
std::string new_file_refused(const std::string& folder) {
    // The refusal comes before any sorting, so the rows expect only the banner on standard output.
    // The folder appears twice, and with_paths fills in both.
    return "Zelmor: cannot create a file in " + folder +
           " (Permission denied); SORT, MOVE and UNDO need to write there; nothing was "
           "changed\nZelmor: run as a user who may make files in " +
           folder + ", or give yourself write permission there\n";
}

// Neither the banner nor the closing "done" is in it: the caller puts the banner in front, and a
// run that fails while writing never gets as far as "done".
std::string sorting_up_to_writing(const AreaKind& kind, unsigned areas) {
    return "Sorting areas 1 to " + std::to_string(areas) + "\n" + sort_steps(kind.area_file_name);
}

// Returns a function because the old bytes are known only once a row's host is prepared. The
// numbers are captured by value, as the function is called long after this one has returned.
Rebuilt sorted(std::size_t lower, std::size_t upper) {
    return [=](const AreaKind& kind, const std::string& old) {
        return sorted_file(kind, old, lower, upper);
    };
}

// Like sorted, with the numbers already worked out: the row for MOVE 1 -1 4 on six areas gives 1,
// 6 and 4.
Rebuilt moved(std::size_t lower, std::size_t upper, std::size_t destination) {
    return [=](const AreaKind& kind, const std::string& old) {
        return moved_file(kind, old, lower, upper, destination);
    };
}

// The bytes are made when the row is prepared, not when the table is built, and for the host's own
// kind. So a table can hold rows with files of 65535 records without keeping those files in
// memory.
Prepare area_file_of(std::function<std::string(const AreaKind&)> bytes_of) {
    return [bytes_of](TestHost& host, ToolRun&) { host.write_area_file(bytes_of(host.kind)); };
}

// What AREAS says once the listing of the usual host's areas is in the working folder.
std::string listed_in_working(const AreaKind& kind, std::size_t areas) {
    // The count is of named areas, as in the listing: 4 for the usual host of six.
    return listed(areas, "{working}/" + std::string(kind.listing_file_name));
}

// The cases every operation meets alike: the area file missing, a directory, unreadable or
// read-only, RA naming a missing folder or a file, and RA naming a folder that cannot be
// written to. A listing only reads the area file; a rebuild is refused where writing in place
// would be.
std::vector<CommandRow> file_rows(const AreaKind& kind, const std::vector<std::string>& words,
                                  const std::string& read_only_folder_output,
                                  const std::string& read_only_folder_error) {
    const std::string file(kind.area_file_name);
    // AREAS only reads the system folder, so a read-only file or folder does not stop it, and its
    // status, text and listing differ from those of SORT, MOVE and UNDO. The callers pass the
    // operation in lower case, which this comparison needs.
    const bool lists = words[1] == "areas";
    // The host's wording for the missing file, shared by the rows whose path leads nowhere. On DOS
    // these words are replaced by with_dos_error_words.
    const std::string missing = "Error opening " + file + ": No such file or directory\n";
    const std::string denied = "Error opening " + file + ": Permission denied\n";
    const std::string unreadable_next_step =
        "Zelmor: you may not read " + file + "; run as a user who may, such as its owner\n";
    const std::string set_ra =
        "Zelmor: set RA to the host's system folder, the one that holds " + file + "\n";
    // Windows reports a path that goes through a file as missing, where POSIX systems say that it
    // is not a directory, so the expected words depend on the tool under test.
    const std::string not_a_folder =
        tool_runs_on_windows() ? missing : "Error opening " + file + ": Not a directory\n";
    const auto remove_area_file = [](TestHost& host, ToolRun&) {
        fs::remove(host.path(HostFile::AreaFile));
    };
    // As a host copied from DOS may hold it.
    const auto area_file_in_lower_case = [](TestHost& host, ToolRun&) {
        // A rename, so the bytes are there under the other name; the tool must not take them but
        // say how the file is named.
        fs::rename(host.path(HostFile::AreaFile),
                   host.system.path / fold_to_lower_case(host.kind.area_file_name));
    };
    const auto directory_at_area_file = [](TestHost& host, ToolRun&) {
        // The file has to go first, as a folder cannot be created at the name of an existing file.
        fs::remove(host.path(HostFile::AreaFile));
        fs::create_directory(host.path(HostFile::AreaFile));
    };
    const auto unreadable = [](TestHost& host, ToolRun&) {
        fs::permissions(host.path(HostFile::AreaFile), fs::perms::none);
    };
    const auto read_only_file = [](TestHost& host, ToolRun&) {
        fs::permissions(host.path(HostFile::AreaFile),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    };
    // The owner may list the folder and open files in it, but may not make, rename or remove any.
    // The area file stays writable, so the refusal can come only from the folder.
    const auto read_only_folder = [](TestHost& host, ToolRun&) {
        fs::permissions(host.system.path, fs::perms::owner_read | fs::perms::owner_exec);
    };
    // Only the run's RA changes; the folder is not made. The host's real folder is still the one
    // compared afterwards, and must not gain a "missing" folder.
    const auto missing_folder = [](TestHost& host, ToolRun& run) {
        run.system_directory = host.system.path / "missing";
    };
    // RA is the path of the area file itself, so the path tried has the file's name twice:
    // "{system}/FILES.RA/FILES.RA".
    const auto file_as_folder = [](TestHost& host, ToolRun& run) {
        run.system_directory = host.path(HostFile::AreaFile);
    };
    // Empty for the operations that write no listing, so their working folder must stay as it was.
    const std::optional<std::string> listing =
        lists ? std::optional<std::string>(host_listing) : std::nullopt;
    // Used for AREAS, SORT, MOVE and UNDO of both kinds with the same descriptions, so an entry
    // for one of them in the DOS tables applies to all of these operations. On the usual host
    // there is no work file, so for UNDO the rows also show that trouble with the area file or the
    // folder is reported before the missing work file.
    return {
        {.description = "area file missing",
         .words = words,
         .status = 1,
         .output = banner,
         .error = missing + tried("{system}/" + file) + no_area_file(kind),
         .prepare = remove_area_file},
        {.description = "area file named in lower case",
         .words = words,
         .status = 1,
         .output = banner,
         .error = missing + tried("{system}/" + file) + "Zelmor: {system} holds " +
                  fold_to_lower_case(file) + ", not " + file +
                  ": names are matched in upper case, as the host writes them; rename it to " +
                  file + "\n",
         .prepare = area_file_in_lower_case,
         .portability = Portability::PosixOnly},
        {.description = "area file is a directory",
         .words = words,
         .status = 1,
         .output = banner,
         .error = "Zelmor: " + file + " is not a regular file; nothing was changed\n" +
                  not_regular_next_step,
         .prepare = directory_at_area_file,
         .portability = Portability::PosixOnly},
        {.description = "area file unreadable",
         .words = words,
         .status = 1,
         .output = banner,
         .error = denied + tried("{system}/" + file) + unreadable_next_step,
         .prepare = unreadable,
         .portability = Portability::PermissionBits},
        {.description = "area file read-only",
         .words = words,
         .status = lists ? 0 : 1,
         .output = banner,
         .error = lists ? listed_in_working(kind, 4)
                        : denied + tried("{system}/" + file) + read_only_next_step(file),
         .prepare = read_only_file,
         .listing = listing,
         .portability = Portability::PermissionBits},
        {.description = "RA names a missing folder",
         .words = words,
         .status = 1,
         .output = banner,
         .error = missing + tried("{system}/missing/" + file) +
                  "Zelmor: RA names {system}/missing, which does not exist\n" + set_ra,
         .prepare = missing_folder},
        {.description = "RA names a file",
         .words = words,
         .status = 1,
         .output = banner,
         .error = not_a_folder + tried("{system}/" + file + "/" + file) +
                  "Zelmor: RA names {system}/" + file + ", which is not a folder\n" + set_ra,
         .prepare = file_as_folder},
        {.description = "RA names a read-only folder",
         .words = words,
         .status = lists ? 0 : 1,
         .output = read_only_folder_output,
         .error = read_only_folder_error,
         .prepare = read_only_folder,
         .listing = listing,
         .portability = Portability::PermissionBits},
    };
}

// Areas Before, one whose length byte is given (its name bytes all N), and After.
std::string with_length_byte(const AreaKind& kind, unsigned length_byte) {
    // As many letters as the record has bytes, so the name field is full of N however far the
    // length byte reaches. What a command reads past the stored length, or past the record, then
    // shows in its result.
    const std::string name(kind.record_size, 'N');
    return make_area_file(kind, {"Before"}) +
           make_area_record_with_length(kind, name, length_byte, HostBytes::Patterned, 2) +
           make_area_file(kind, {"After"});
}

// AREAS, SORT and MOVE each get a row for every value. 0 makes area 2 an empty area, which the
// listing leaves out: 2 areas listed in place of 3. 255 points past the record's end, and the name
// must be cut there and not run on into area 3.
const unsigned length_bytes[] = {0, 45, 46, 255};

// The name a length byte gives to the middle area: cut at the record's end.
std::string long_name(const AreaKind& kind, unsigned length) {
    // For 45 the name is 45 letters unless the record ends sooner; for 255 it is what lies between
    // the start of the name and the record's end.
    return std::string(std::min<std::size_t>(length, kind.record_size - name_offset), 'N');
}

// A cut-off last record: the listing stops before it, a rebuild is refused.
Prepare cut_off() {
    return [](TestHost& host, ToolRun&) {
        // Two whole records and 17 bytes of the third, the 17 that the warning and the refusal
        // name. Area 2 of the usual host is empty, so a listing of what is left holds only "1
        // General", and CHECK counts 2 areas with 1 named.
        fs::resize_file(host.path(HostFile::AreaFile), 2 * host.kind.record_size + 17);
    };
}

// The undo of an earlier command, which a command that changes nothing must keep.
Prepare earlier_undo() {
    return [](TestHost& host, ToolRun&) {
        // Three areas, of which the second is empty like area 2 of the usual host. CHECK's count
        // of differing areas rests on that, so a change here alters that row too.
        write_file_bytes(host.path(HostFile::UndoFile),
                         make_area_file(host.kind, {"Earlier", "", "Undo"}));
    };
}

// Area 1 named, and areas 2 and 3 both area 1's bytes under a cleared name: MOVE 2 2 3 makes
// area 3 of area 2, and area 2 an empty copy of area 1, which is what they are.
std::string same_bytes_after_a_move(const AreaKind& kind) {
    const std::string named = make_area_record(kind, "Kept", HostBytes::Patterned, 1);
    std::string empty = named;
    // Only the length byte is cleared: the letters of "Kept" stay in the record behind it. An
    // empty name over leftover letters is what makes areas 2 and 3 equal to the result of the
    // move, byte for byte.
    empty[name_length_offset] = '\0';
    return named + empty + empty;
}

// AREAS still succeeds on such a file and lists the whole records, so this is a warning after the
// "listed" line and the status stays 0.
std::string cut_off_warning(const AreaKind& kind) {
    return "Zelmor: warning: " + std::string(kind.area_file_name) +
           " ends in 17 bytes after area 2, less than a whole " + std::to_string(kind.record_size) +
           "-byte record; SORT and MOVE refuse such a file\n";
}

// A file of whole areas and some bytes after them.
std::string not_whole(const AreaKind& kind, unsigned areas, unsigned bytes) {
    // `areas` counts the whole records and `bytes` what follows them. For the usual host cut after
    // 2 records and 17 bytes, the advice is to cut the file to 2 areas, which is twice the record
    // size in bytes.
    const std::string file(kind.area_file_name);
    const std::string record_size = std::to_string(kind.record_size);
    return "Zelmor: " + file + " is not a whole number of " + record_size +
           "-byte records; nothing was changed\nZelmor: " + file + " ends in " +
           std::to_string(bytes) + " bytes after area " + std::to_string(areas) +
           ", less than a whole " + record_size +
           "-byte record; put back a whole copy of the file, or cut it to its first " +
           std::to_string(areas) + " areas (" + std::to_string(areas * kind.record_size) +
           " bytes)\n";
}

std::string too_many(const AreaKind& kind) {
    // The rows for it use files of exactly 65535 records, one more than can be numbered, so the
    // limit is checked right at its edge.
    const std::string file(kind.area_file_name);
    return "Zelmor: " + file +
           " holds more than 65534 areas; nothing was changed\nZelmor: " + file +
           " holds 65535 areas, more than 65534; only 65534 areas have numbers; cut the "
           "file to its first 65534 areas (" +
           std::to_string(65534 * kind.record_size) + " bytes)\n";
}

std::vector<CommandRow> areas_rows(const AreaKind& kind) {
    const std::vector<std::string> words = words_of(kind, {"areas"});
    // The read-only folder gets the output of a normal listing here, since AREAS makes no file in
    // the system folder.
    std::vector<CommandRow> rows = file_rows(kind, words, banner, listed_in_working(kind, 4));
    rows.push_back({.description = "area file cut off inside a record",
                    .words = words,
                    .status = 0,
                    .output = banner,
                    .error = listed_in_working(kind, 1) + cut_off_warning(kind),
                    .prepare = cut_off(),
                    .listing = "1 General\r\n"});
    for (const unsigned length : length_bytes) {
        // An empty middle area leaves no line, yet After is still number 3: numbers come from the
        // position in the file, not from a count of the lines.
        const std::string middle = length == 0 ? "" : "2 " + long_name(kind, length) + "\r\n";
        rows.push_back({.description = "length byte " + std::to_string(length),
                        .words = words,
                        .status = 0,
                        .output = banner,
                        .error = listed_in_working(kind, length == 0 ? 2 : 3),
                        .prepare = area_file_of(
                            [=](const AreaKind&) { return with_length_byte(kind, length); }),
                        .listing = "1 Before\r\n" + middle + "3 After\r\n"});
    }
    // These show when AREAS checks its words. A word that is no number is refused before anything
    // is written, so no listing is expected; a range the wrong way round is refused only after the
    // listing, which stays. With "-" the banner moves to standard error, which leaves the listing
    // alone on standard output.
    const std::vector<CommandRow> more = {
        {.description = "a word after AREAS that is no number",
         .words = words_of(kind, {"areas", "x"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("x")},
        {.description = "negative and huge numbers after AREAS",
         .words = words_of(kind, {"areas", "-5", "99999999999"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("-5")},
        {.description = "a range after AREAS refused once the listing is made",
         .words = words_of(kind, {"areas", "5", "2"}),
         .status = 1,
         .output = banner + lower_above_upper,
         .error = listed_in_working(kind, 4) + lower_above(5, 2),
         .listing = host_listing},
        {.description = "empty operation word",
         .words = words_of(kind, {""}),
         .status = 1,
         .output = banner,
         .error = unknown_operation("")},
        {.description = "operation word with a blank",
         .words = words_of(kind, {"areas "}),
         .status = 1,
         .output = banner,
         .error = unknown_operation("areas ")},
        {.description = "the listing on standard output, the banner on standard error",
         .words = words_of(kind, {"areas", "-"}),
         .status = 0,
         .output = console_listing(host_listing),
         .error = banner},
        {.description = "the listing of a file cut off inside a record, on standard output",
         .words = words_of(kind, {"AREAS", "-"}),
         .status = 0,
         .output = console_listing("1 General\r\n"),
         .error = banner + cut_off_warning(kind),
         .prepare = cut_off()},
        {.description = "a word after AREAS -",
         .words = words_of(kind, {"areas", "-", "5"}),
         .status = 1,
         .output = banner,
         .error = extra_word("5")},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// Only SORT refuses such a name, since it has to order it; MOVE copies records without reading
// names. The area named is the first in the range that has one.
std::string control_character(const AreaKind& kind, unsigned area) {
    return "Zelmor: " + std::string(kind.area_file_name) + " area " + std::to_string(area) +
           " has a control character in its name, which SORT cannot order; nothing was "
           "changed\nZelmor: give area " +
           std::to_string(area) +
           " a name without control characters in the host's configuration, or sort a range "
           "without it; MOVE takes the file as it is\n";
}

// Names of a file large enough to be searched in parts, two of them with a control character:
// the first of the two is the one reported.
std::string large_file_with_control_characters(const AreaKind& kind) {
    std::vector<std::string> names;
    // Two bad names, at 30001 and 35001 of 40000. SORT 20000 -1 must report 30001, whichever part
    // of the search ends first, and must give the number in the file, not the place within the
    // range or the part.
    for (std::size_t area = 1; area <= 40000; ++area)
        names.push_back(area == 30001 || area == 35001 ? "bad\x01"
                                                       : "Area " + std::to_string(area));
    return make_area_file(kind, names);
}

// Rows on the usual host's six areas: General, an empty area, Local Sales, zeta, Alpha and an
// empty area.
std::vector<CommandRow> sort_rows_on_the_host(const AreaKind& kind) {
    const std::string file(kind.area_file_name);
    // Takes the words after SORT and puts SORT and then the kind in front, so each row shows only
    // what is special about it.
    const auto sort = [&](std::vector<std::string> words) {
        words.insert(words.begin(), "sort");
        return words_of(kind, std::move(words));
    };
    // The two rows past the end differ on purpose. With six areas, SORT 1 7 gets as far as
    // "Reading" and ends in the host's range error, while SORT 1 8 is refused at once with "Upper
    // too large". The rows for areas 3 to 4, Local Sales and zeta, are in order already: sorted
    // returns the same bytes, so an earlier work file must stay as it is.
    return {
        {.description = "a lower that is no number",
         .words = sort({"x", "5"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("x")},
        {.description = "an upper that is no number",
         .words = sort({"1", "x"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("x")},
        {.description = "empty words",
         .words = sort({"", ""}),
         .status = 1,
         .output = banner,
         .error = not_a_number("")},
        {.description = "a negative lower",
         .words = sort({"-1", "5"}),
         .status = 1,
         .output = banner + lower_above_upper,
         .error = last_as_lower + "5; give the lower area first\n"},
        {.description = "a negative upper, the last area",
         .words = sort({"2", "-1"}),
         .status = 0,
         .output = sorting(kind, "2 to 6"),
         .rebuilt = sorted(2, 6)},
        {.description = "an upper one past the last area",
         .words = sort({"1", "7"}),
         .status = 1,
         .output = banner + "Sorting areas 1 to 7\nReading " + file + "...",
         .error = "Message area out of range: Error 0\n" +
                  past_the_end(kind, 6, "upper", 7, HostRangeError::Yes)},
        {.description = "an upper two past the last area",
         .words = sort({"1", "8"}),
         .status = 1,
         .output = banner + upper_too_large,
         .error = past_the_end(kind, 6, "upper", 8)},
        {.description = "a huge upper",
         .words = sort({"1", "70000"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("70000")},
        {.description = "an upper a letter off a number",
         .words = sort({"1", "1O"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("1O")},
        {.description = "numbers with blanks around them",
         .words = sort({" 2", "4 "}),
         .status = 0,
         .output = sorting(kind, "2 to 4"),
         .rebuilt = sorted(2, 4)},
        {.description = "the preview's short option after ALL",
         .words = sort({"all", "-n"}),
         .status = 1,
         .output = banner,
         .error = not_first("-n")},
        {.description = "a word after word 5",
         .words = sort({"2", "4", "6", "x"}),
         .status = 1,
         .output = banner,
         .error = extra_word("x")},
        {.description = "the preview's option after word 5",
         .words = sort({"2", "4", "6", "--dry-run"}),
         .status = 1,
         .output = banner,
         .error = not_first("--dry-run")},
        {.description = "the word ALL with a blank",
         .words = sort({"all "}),
         .status = 1,
         .output = banner,
         .error = sort_needs(kind)},
        {.description = "a range already in order writes nothing",
         .words = sort({"3", "4"}),
         .status = 0,
         .output = sorting(kind, "3 to 4"),
         .rebuilt = sorted(3, 4)},
        {.description = "a range already in order keeps the last undo",
         .words = sort({"3", "4"}),
         .status = 0,
         .output = sorting(kind, "3 to 4"),
         .prepare = earlier_undo(),
         .rebuilt = sorted(3, 4)},
        {.description = "a sort that keeps the last undo until it changes something",
         .words = sort({"all"}),
         .status = 0,
         .output = sorting(kind, "1 to 6"),
         .prepare = earlier_undo(),
         .rebuilt = sorted(1, 6)},
    };
}

// Rows on area files of their own.
std::vector<CommandRow> sort_rows_on_their_files(const AreaKind& kind) {
    const std::string file(kind.area_file_name);
    const auto sort = [&](std::vector<std::string> words) {
        words.insert(words.begin(), "sort");
        return words_of(kind, std::move(words));
    };
    // Without a line end, because the run stops in the middle of this step and the error goes to
    // the other stream.
    const std::string reading = "Reading " + file + "...";
    // Two areas in the wrong order, so a sort that was wrongly let through would change the file
    // and be seen in the folder comparison.
    const Prepare two_areas = area_file_of([](const AreaKind& of) {
        return make_area_file(of, {"b", "a"});
    });
    // In the row with the lower area two past the end, the file holds one area, so -1 stands for 1
    // and the tool prints "Sorting areas 3 to 1" before the read fails. That is unlike a lower
    // above an upper given as numbers, which is refused before the sort begins.
    return {
        {.description = "a control character in a name",
         .words = sort({"all"}),
         .status = 1,
         .output = banner,
         .error = control_character(kind, 2),
         .prepare = area_file_of([](const AreaKind& of) {
             // The tab is in the middle name, so the refusal must name area 2; the other names are
             // plain.
             return make_area_file(of, {"General", "Tab\tName", "Alpha"});
         })},
        {.description = "a bell in a name",
         .words = sort({"all"}),
         .status = 1,
         .output = banner,
         .error = control_character(kind, 2),
         .prepare = area_file_of([](const AreaKind& of) {
             return make_area_file(of, {"fine", "bad\x07name", "z"});
         })},
        {.description = "a tab in the last name of the range",
         .words = sort({"1", "2"}),
         .status = 1,
         .output = banner,
         .error = control_character(kind, 2),
         .prepare = area_file_of([](const AreaKind& of) {
             // The bad name is the last of the range and of the file, which catches a search that
             // stops one area early.
             return make_area_file(of, {"z", "tab\there"});
         })},
        {.description = "control characters in a file searched in parts",
         .words = sort({"20000", "-1"}),
         .status = 1,
         .output = banner,
         .error = control_character(kind, 30001),
         .prepare = area_file_of(large_file_with_control_characters)},
        {.description = "an upper one past the last of two areas",
         .words = sort({"1", "3"}),
         .status = 1,
         .output = banner + "Sorting areas 1 to 3\n" + reading,
         .error = "Message area out of range: Error 0\n" +
                  past_the_end(kind, 2, "upper", 3, HostRangeError::Yes),
         .prepare = two_areas},
        {.description = "an upper two past the last of two areas",
         .words = sort({"2", "4"}),
         .status = 1,
         .output = banner + upper_too_large,
         .error = past_the_end(kind, 2, "upper", 4),
         .prepare = two_areas},
        {.description = "an upper far past the last of two areas",
         .words = sort({"1", "9"}),
         .status = 1,
         .output = banner + upper_too_large,
         .error = past_the_end(kind, 2, "upper", 9),
         .prepare = two_areas},
        {.description = "a lower two past the last area",
         .words = sort({"3", "-1"}),
         .status = 1,
         .output = banner + "Sorting areas 3 to 1\n" + reading,
         .error = "Error reading " + file + ": Error 0\n" + past_the_end(kind, 1, "lower", 3),
         .prepare = area_file_of([](const AreaKind& of) { return make_area_file(of, {"a"}); })},
        {.description = "a byte past the last whole record",
         .words = sort({"all"}),
         .status = 1,
         .output = banner,
         .error = not_whole(kind, 2, 1),
         .prepare = area_file_of([](const AreaKind& of) {
             // One byte past two whole records is the smallest excess there can be.
             return make_area_file(of, {"b", "a"}) + "x";
         })},
        {.description = "more areas than area numbers",
         .words = sort({"all"}),
         .status = 1,
         .output = banner,
         .error = too_many(kind),
         .prepare = area_file_of([](const AreaKind& of) {
             // One record more than the largest number of areas. The content does not matter, as
             // the count alone is refused before any name is read.
             return std::string((most_areas + 1) * of.record_size, '\0');
         })},
    };
}

std::vector<CommandRow> sort_rows(const AreaKind& kind) {
    const std::vector<std::string> words = words_of(kind, {"sort", "all"});
    // Trouble in the system folder ends SORT with only the banner on standard output: even the
    // line "Sorting areas" must not appear.
    std::vector<CommandRow> rows = file_rows(kind, words, banner, new_file_refused("{system}"));
    rows.push_back({.description = "area file cut off inside a record",
                    .words = words,
                    .status = 1,
                    .output = banner,
                    .error = not_whole(kind, 2, 17),
                    .prepare = cut_off()});
    // The file has three areas, so ALL is printed as "1 to 3". What the sort should leave is
    // worked out by sorted from the same odd length bytes.
    for (const unsigned length : length_bytes) {
        rows.push_back({.description = "length byte " + std::to_string(length),
                        .words = words,
                        .status = 0,
                        .output = sorting(kind, "1 to 3"),
                        .prepare = area_file_of(
                            [=](const AreaKind&) { return with_length_byte(kind, length); }),
                        .rebuilt = sorted(1, 3)});
    }
    // Both functions have the same signature, so their addresses can stand in one list. The rows
    // are moved out of a vector that lives until the loop over it ends.
    for (auto* more : {&sort_rows_on_the_host, &sort_rows_on_their_files}) {
        for (CommandRow& row : more(kind))
            rows.push_back(std::move(row));
    }
    return rows;
}

// Rows on the usual host's six areas.
std::vector<CommandRow> move_rows_on_the_host(const AreaKind& kind) {
    // Takes the words after MOVE and puts MOVE and then the kind in front.
    const auto move = [&](std::vector<std::string> words) {
        words.insert(words.begin(), "move");
        return words_of(kind, std::move(words));
    };
    // MOVE differs from SORT at the end of the file: an upper area just one past the last, 7 of 6,
    // is refused at once with "Upper too large". The destination may lie past the end, but -1 has
    // no special meaning there and is read as 65535. 4294967297 is 2 to the power of 32 plus 1,
    // which cut to 32 bits would be 1, a destination that would be accepted.
    return {
        {.description = "a lower that is no number",
         .words = move({"x", "2", "4"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("x")},
        {.description = "a destination that is no number",
         .words = move({"1", "2", "x"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("x")},
        {.description = "an empty lower",
         .words = move({"", "2", "4"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("")},
        {.description = "a destination of 0",
         .words = move({"1", "2", "0"}),
         .status = 1,
         .output = banner,
         .error = area_zero},
        {.description = "a negative lower",
         .words = move({"-1", "2", "4"}),
         .status = 1,
         .output = banner + lower_above_upper,
         .error = last_as_lower + "2; give the lower area first\n"},
        {.description = "a negative upper, the last area",
         .words = move({"1", "-1", "4"}),
         .status = 0,
         .output = banner,
         .rebuilt = moved(1, 6, 4)},
        {.description = "a negative destination",
         .words = move({"1", "2", "-1"}),
         .status = 1,
         .output = banner,
         .error = past_the_last(65536, 2)},
        {.description = "the preview's option after the destination",
         .words = move({"1", "2", "4", "--dry-run"}),
         .status = 1,
         .output = banner,
         .error = not_first("--dry-run")},
        {.description = "a word after the destination",
         .words = move({"1", "2", "4", "5"}),
         .status = 1,
         .output = banner,
         .error = extra_word("5")},
        {.description = "a block that would end past area 65534",
         .words = move({"1", "2", "65534"}),
         .status = 1,
         .output = banner,
         .error = past_the_last(65535, 2)},
        {.description = "an upper past the last area",
         .words = move({"5", "7", "1"}),
         .status = 1,
         .output = banner + upper_too_large,
         .error = past_the_end(kind, 6, "upper", 7)},
        {.description = "a huge upper",
         .words = move({"1", "70000", "4"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("70000")},
        {.description = "a huge destination, which would wrap to area 1",
         .words = move({"2", "3", "4294967297"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("4294967297")},
        {.description = "numbers with blanks around them",
         .words = move({" 2", "3 ", "\t1"}),
         .status = 0,
         .output = banner,
         .rebuilt = moved(2, 3, 1)},
        {.description = "a number word with a blank inside",
         .words = move({"1", "2 5", "4"}),
         .status = 1,
         .output = banner,
         .error = not_a_number("2 5")},
    };
}

// Rows on area files of their own; most of them on ten areas.
std::vector<CommandRow> move_rows_on_their_files(const AreaKind& kind) {
    const std::string file(kind.area_file_name);
    const auto move = [&](std::vector<std::string> words) {
        words.insert(words.begin(), "move");
        return words_of(kind, std::move(words));
    };
    // Ten named areas, so that blocks can overlap their destination: in MOVE 1 7 3 the block of
    // seven takes the numbers 3 to 9.
    const Prepare ten_areas =
        area_file_of([](const AreaKind& of) { return make_area_file(of, numbered_names(10)); });
    // A file of no bytes is a sound file of no areas, so the refusal is about the range and not
    // about the file: even area 1 is past the end.
    const Prepare no_bytes = area_file_of([](const AreaKind&) { return std::string(); });
    // For MOVE 12 -1 2 the -1 is worked out first and stands for area 10, so the message explains
    // that in place of the usual text for a lower above the upper. The last row, with destination
    // 65533 for two areas, ends exactly at 65534 and must succeed; the rows with 65534 would end
    // one further and are refused.
    return {
        {.description = "an upper past the last of ten areas",
         .words = move({"5", "11", "2"}),
         .status = 1,
         .output = banner + upper_too_large,
         .error = past_the_end(kind, 10, "upper", 11),
         .prepare = ten_areas},
        {.description = "the last area as the upper",
         .words = move({"5", "-1", "2"}),
         .status = 0,
         .output = banner,
         .prepare = ten_areas,
         .rebuilt = moved(5, 10, 2)},
        {.description = "the last area as the upper, given as 65535",
         .words = move({"8", "65535", "1"}),
         .status = 0,
         .output = banner,
         .prepare = ten_areas,
         .rebuilt = moved(8, 10, 1)},
        {.description = "the last area as the upper, before the lower",
         .words = move({"12", "-1", "2"}),
         .status = 1,
         .output = banner + lower_above_upper,
         .error = "Zelmor: " + file +
                  " holds 10 areas, so -1 stands for area 10, before the lower area 12; nothing "
                  "was changed\n",
         .prepare = ten_areas},
        {.description = "an area file of no areas",
         .words = move({"1", "1", "2"}),
         .status = 1,
         .output = banner + upper_too_large,
         .error = past_the_end(kind, 0, "upper", 1),
         .prepare = no_bytes},
        {.description = "a block that would end just past area 65534",
         .words = move({"2", "3", "65534"}),
         .status = 1,
         .output = banner,
         .error = past_the_last(65535, 2),
         .prepare = ten_areas},
        {.description = "a long block that would end past area 65534",
         .words = move({"1", "10", "65530"}),
         .status = 1,
         .output = banner,
         .error = past_the_last(65539, 10),
         .prepare = ten_areas},
        {.description = "a byte past the last whole record",
         .words = move({"1", "2", "5"}),
         .status = 1,
         .output = banner,
         .error = not_whole(kind, 10, 1),
         .prepare = area_file_of(
             [](const AreaKind& of) { return make_area_file(of, numbered_names(10)) + "x"; })},
        {.description = "more areas than area numbers",
         .words = move({"1", "2", "5"}),
         .status = 1,
         .output = banner,
         .error = too_many(kind),
         .prepare = area_file_of([](const AreaKind& of) {
             // Filled with a letter here, but as with SORT only the count matters.
             return std::string((most_areas + 1) * of.record_size, 'r');
         })},
        {.description = "area file missing, another block",
         .words = move({"1", "2", "5"}),
         .status = 1,
         .output = banner,
         .error = "Error opening " + file + ": No such file or directory\n" +
                  tried("{system}/" + file) + no_area_file(kind),
         .prepare = [](TestHost& host, ToolRun&) { fs::remove(host.path(HostFile::AreaFile)); }},
        {.description = "a destination inside the block",
         .words = move({"4", "6", "4"}),
         .status = 0,
         .output = banner,
         .error = nothing_to_do("areas 4 to 6 would move onto themselves"),
         .prepare = ten_areas},
        {.description = "one area onto itself",
         .words = move({"4", "4", "4"}),
         .status = 0,
         .output = banner,
         .error = nothing_to_do("area 4 would move onto itself"),
         .prepare = ten_areas},
        {.description = "a lower above the upper",
         .words = move({"7", "5", "9"}),
         .status = 1,
         .output = banner + lower_above_upper,
         .error = lower_above(7, 5),
         .prepare = ten_areas},
        {.description = "a move that changes no byte writes nothing",
         .words = move({"2", "2", "3"}),
         .status = 0,
         .output = banner,
         .prepare = area_file_of(same_bytes_after_a_move),
         .rebuilt = moved(2, 2, 3)},
        {.description = "a block onto named areas, told by number and name",
         .words = move({"1", "7", "3"}),
         .status = 0,
         .output = banner,
         .prepare = ten_areas,
         .rebuilt = moved(1, 7, 3)},
        {.description = "a block that grows the file to its last area number",
         .words = move({"1", "2", "65533"}),
         .status = 0,
         .output = banner,
         .prepare = ten_areas,
         .rebuilt = moved(1, 2, 65533)},
    };
}

std::vector<CommandRow> move_rows(const AreaKind& kind) {
    const std::vector<std::string> words = words_of(kind, {"move", "1", "2", "4"});
    // MOVE meets the same troubles with the same texts as SORT, for a block that could be moved on
    // the usual host.
    std::vector<CommandRow> rows = file_rows(kind, words, banner, new_file_refused("{system}"));
    rows.push_back({.description = "area file cut off inside a record",
                    .words = words,
                    .status = 1,
                    .output = banner,
                    .error = not_whole(kind, 2, 17),
                    .prepare = cut_off()});
    // MOVE 2 2 3: area 2 becomes area 3 whole, and area 2 an empty copy of area 1.
    for (const unsigned length : length_bytes) {
        // Area 2 is the one with the odd length byte. It has to arrive as area 3 with every byte
        // kept, the length byte too, even when that is 255.
        rows.push_back({.description = "length byte " + std::to_string(length),
                        .words = words_of(kind, {"move", "2", "2", "3"}),
                        .status = 0,
                        .output = banner,
                        .prepare = area_file_of(
                            [=](const AreaKind&) { return with_length_byte(kind, length); }),
                        .rebuilt = moved(2, 2, 3)});
    }
    // The same way of joining the tables as in sort_rows.
    for (auto* more : {&move_rows_on_the_host, &move_rows_on_their_files}) {
        for (CommandRow& row : more(kind))
            rows.push_back(std::move(row));
    }
    return rows;
}

// The counterpart of area_file_of for the work file: the area file stays the usual one, and the
// bytes are made when the row is prepared.
Prepare work_file_of(std::function<std::string(const AreaKind&)> bytes_of) {
    return [bytes_of](TestHost& host, ToolRun&) {
        write_file_bytes(host.path(HostFile::UndoFile), bytes_of(host.kind));
    };
}

// The host writes the area file after the command that made the work file.
void area_file_written_later(TestHost& host, ToolRun& run) {
    earlier_undo()(host, run);
    // An hour ahead of the clock, and not just the time of another write, so that the area file is
    // newer than the work file even where file times are coarse.
    fs::last_write_time(host.path(HostFile::AreaFile),
                        fs::file_time_type::clock::now() + std::chrono::hours(1));
}

// A refusal in two lines: what is wrong, with the promise that nothing was changed, and what the
// user can do next.
std::string undo_refused(const std::string& problem, const std::string& next_step) {
    return "Zelmor: " + problem + "; nothing was changed\nZelmor: " + next_step + "\n";
}

// UNDO: the exchange of the area file and the work file, and every work file it refuses, with
// both files as they were.
std::vector<CommandRow> undo_rows(const AreaKind& kind) {
    const std::vector<std::string> words = words_of(kind, {"undo"});
    const std::string work(kind.work_file_name);
    const std::string area(kind.area_file_name);
    const std::string record_size = std::to_string(kind.record_size);
    const std::string history = "zelmor " + std::string(kind.command_name) + " HISTORY";
    // Shared by the rows in which the work file cannot be a state that the tool kept: cut off, too
    // long, or not a regular file. The file stays, and the folder comparison checks that it does.
    const std::string not_kept = "it is not a state Zelmor kept, and stays where it is; " +
                                 history + " lists the kept states";
    // The read-only folder gives the same refusal as for SORT although the usual host has no work
    // file, so UNDO must look at the folder before it looks for something to take back.
    std::vector<CommandRow> rows = file_rows(kind, words, banner, new_file_refused("{system}"));
    // A work file of no bytes is taken: afterwards the area file is empty and the old one is the
    // work file. In the last row, "1" after UNDO passes as a word it may have, and only "2" is
    // refused.
    const std::vector<CommandRow> more = {
        {.description = "the last command taken back",
         .words = words,
         .status = 0,
         .output = banner,
         .prepare = earlier_undo(),
         .exchanged = Exchanged::Yes},
        {.description = "a work file of no areas",
         .words = words_of(kind, {"UNDO"}),
         .status = 0,
         .output = banner,
         .prepare = work_file_of([](const AreaKind&) { return std::string(); }),
         .exchanged = Exchanged::Yes},
        {.description = "no work file",
         .words = words,
         .status = 1,
         .output = banner,
         .error = undo_refused("there is no " + work +
                                   ", the copy that SORT and MOVE keep of the area file as it was "
                                   "before",
                               "no command has been kept to take back; " + history +
                                   " lists the kept states")},
        {.description = "a work file cut off inside a record",
         .words = words,
         .status = 1,
         .output = banner,
         .error = undo_refused(work + " is not a whole number of " + record_size + "-byte records",
                               not_kept),
         .prepare = work_file_of(
             [](const AreaKind& of) { return make_area_file(of, {"Earlier"}) + "x"; })},
        {.description = "a work file of more areas than area numbers",
         .words = words,
         .status = 1,
         .output = banner,
         .error = undo_refused(work + " holds more than 65534 areas", not_kept),
         .prepare = work_file_of([](const AreaKind& of) {
             // More records than can be numbered: had UNDO taken this file, it would have put an
             // area file in place that SORT and MOVE refuse.
             return std::string((most_areas + 1) * of.record_size, '\0');
         })},
        {.description = "a folder at the work file's name",
         .words = words,
         .status = 1,
         .output = banner,
         .error = undo_refused(work + " is not a regular file", not_kept),
         .prepare = [](TestHost& host,
                       ToolRun&) { fs::create_directory(host.path(HostFile::UndoFile)); }},
        {.description = "a link at the work file's name",
         .words = words,
         .status = 1,
         .output = banner,
         .error = undo_refused(work + " is not a regular file", not_kept),
         .prepare =
             [](TestHost& host, ToolRun&) {
                 // What the link points to is a sound area file, so the refusal can only be for
                 // the link itself. The file lies in the system folder and must stay there too.
                 write_file_bytes(host.system.path / "elsewhere", make_area_file(host.kind, {"X"}));
                 // The target is given relative to the folder that holds the link, so it is found
                 // there whatever the current folder is.
                 fs::create_symlink("elsewhere", host.path(HostFile::UndoFile));
             },
         .portability = Portability::PosixOnly},
        {.description = "a FIFO at the work file's name",
         .words = words,
         .status = 1,
         .output = banner,
         .error = undo_refused(work + " is not a regular file", not_kept),
         .prepare =
             [](TestHost& host, ToolRun&) {
                 // The tool must refuse a FIFO by its type: opening it to read would wait for a
                 // writer that does not come. A failure to make it ends the test program, as the
                 // row would otherwise check the case of no work file.
                 if (::mkfifo(host.path(HostFile::UndoFile).c_str(), 0644) != 0)
                     std::abort();
             },
         .portability = Portability::PosixOnly},
        {.description = "a work file that is another name of the area file",
         .words = words,
         .status = 1,
         .output = banner,
         .error = undo_refused(
             work + " is another name of " + area + ", not a copy of it as it was", not_kept),
         .prepare =
             [](TestHost& host, ToolRun&) {
                 // Both names lead to one file, so exchanging them would change nothing and the
                 // name would not hold an earlier state.
                 fs::create_hard_link(host.path(HostFile::AreaFile), host.path(HostFile::UndoFile));
             }},
        {.description = "an area file written after the command that made the work file",
         .words = words,
         .status = 1,
         .output = banner,
         .error = undo_refused(area + " was changed after the command that made " + work +
                                   ", and UNDO would lose that change",
                               "the host wrote the file since; its change is kept, and " + history +
                                   " lists the kept states, " + work +
                                   " the file as it was before that command"),
         .prepare = area_file_written_later},
        {.description = "a word after UNDO",
         .words = words_of(kind, {"undo", "1", "2"}),
         .status = 1,
         .output = banner,
         .error = extra_word("2"),
         .prepare = earlier_undo()},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// CHECK's report on standard output: what it holds, each problem, the notes, and the verdict.
std::string check_report(const AreaKind& kind, const std::string& lines, const std::string& last) {
    // Fits only rows whose host has no work file, because the note about UNDO is part of it.
    // `last` is the verdict up to the area file's name, which is added here; a verdict that goes
    // on after the name has to be written out in its row.
    return banner + lines + "note: there is no " + std::string(kind.work_file_name) +
           ", so UNDO has nothing to take back\n" + last + std::string(kind.area_file_name) + "\n";
}

Prepare leftovers_and_stale_files() {
    return [](TestHost& host, ToolRun&) {
        // The ending is put after the names of both files that a rebuild replaces. CHECK is to
        // name these files and leave them where they are, so the row expects the folder to be
        // unchanged.
        const std::string salt = ".zelmor-0123456789abcdef";
        write_file_bytes(host.system.path / (std::string(host.kind.area_file_name) + salt), "new");
        write_file_bytes(host.system.path / (std::string(host.kind.work_file_name) + salt), "old");
        // The two names reported as coming from an earlier version. They hold content of no use,
        // as CHECK goes by the name.
        write_file_bytes(host.path(HostFile::SortedList), "Stale\r\n");
        write_file_bytes(host.path(HostFile::NewFile), "stale");
    };
}

std::vector<CommandRow> check_notes_rows(const AreaKind& kind) {
    const std::string file(kind.area_file_name);
    const std::string work(kind.work_file_name);
    // The same first line in all these rows, since each leaves the area file as it is: six areas,
    // two of them with empty names.
    const std::string holds = file + " holds 6 areas, 4 of them named\n";
    const std::string fit = "SORT and MOVE can take " + file + "\n";
    const std::string left = " was left by a run of Zelmor that was stopped; the next SORT, MOVE "
                             "or UNDO removes it\n";
    const std::string stale =
        " was left by an earlier version of Zelmor; the next SORT or MOVE removes it\n";
    const auto words = words_of(kind, {"check"});
    // The count of 5 comes from comparing six areas with three: area 1 differs, area 2 is alike,
    // area 3 differs, and 4 to 6 exist in one file only. The status follows SORT and MOVE, not
    // UNDO: an area file written later stops only UNDO and gives 0, but a work file of one byte
    // would stop SORT and MOVE too and gives 1.
    return {
        // Area 2 is empty in both, with the same host bytes.
        {.description = "a work file that UNDO would take",
         .words = words,
         .status = 0,
         .output = banner + holds + "note: " + work + " differs from " + file +
                   " in 5 areas; zelmor " + std::string(kind.command_name) +
                   " UNDO would exchange them\n" + fit,
         .prepare = earlier_undo()},
        {.description = "a work file that UNDO would refuse and SORT would not replace",
         .words = words,
         .status = 1,
         .output = banner + holds + work + " is not a whole number of " +
                   std::to_string(kind.record_size) +
                   "-byte records, and Zelmor keeps the old content under that name for UNDO, "
                   "so SORT and MOVE would refuse\nnote: UNDO would refuse: " +
                   work + " is not a whole number of " + std::to_string(kind.record_size) +
                   "-byte records\nSORT and MOVE would refuse " + file + "\n",
         .prepare = work_file_of([](const AreaKind&) { return std::string("x"); })},
        {.description = "an area file written after the work file was made",
         .words = words,
         .status = 0,
         .output = banner + holds + "note: UNDO would refuse: " + file +
                   " was changed after the command that made " + work + "\n" + fit,
         .prepare = area_file_written_later},
        {.description = "leftovers of stopped runs and of earlier versions",
         .words = words,
         .status = 0,
         .output = banner + holds + "note: {system}/" + file + ".zelmor-0123456789abcdef" + left +
                   "note: {system}/" + work + ".zelmor-0123456789abcdef" + left +
                   "note: " + std::string(kind.sorted_list_file_name) + stale +
                   "note: " + std::string(kind.new_file_name) + stale + "note: there is no " +
                   work + ", so UNDO has nothing to take back\n" + fit,
         .prepare = leftovers_and_stale_files()},
    };
}

// CHECK on a sound file and on each problem; the status says whether SORT and MOVE could take
// the file, and notes change nothing in it.
std::vector<CommandRow> check_rows(const AreaKind& kind) {
    const std::string file(kind.area_file_name);
    const std::string size = std::to_string(kind.record_size);
    const auto words = words_of(kind, {"check"});
    // The start of the two verdicts; check_report adds the file's name. The verdict and the status
    // must agree: 0 with this one, 1 with the other.
    const std::string can = "SORT and MOVE can take ";
    const std::string cannot = "SORT and MOVE would refuse ";
    // CHECK writes its findings to standard output, and standard error stays empty unless the area
    // file cannot be examined at all. A length byte of 255 is reported but does no harm to SORT or
    // MOVE, so the status is 0; a tab in a name stops SORT alone, and that is enough for status 1.
    std::vector<CommandRow> rows = {
        {.description = "a sound file",
         .words = words,
         .status = 0,
         .output = check_report(kind, file + " holds 6 areas, 4 of them named\n", can)},
        {.description = "a file cut off inside a record",
         .words = words_of(kind, {"CHECK"}),
         .status = 1,
         .output = check_report(kind,
                                file + " holds 2 areas, 1 of them named\n" + file +
                                    " ends in 17 bytes after area 2, less than a whole " + size +
                                    "-byte record\n",
                                cannot),
         .prepare = cut_off()},
        {.description = "more areas than area numbers",
         .words = words,
         .status = 1,
         .output = check_report(kind,
                                file + " holds 65535 areas, 0 of them named\n" + file +
                                    " holds 65535 areas, more than 65534\nonly the first 65534 "
                                    "areas of " +
                                    file + " are checked\n",
                                cannot),
         .prepare = area_file_of([](const AreaKind& of) {
             // Every length byte is 0, so no area has a name, and the report says 0 of 65535.
             return std::string((most_areas + 1) * of.record_size, '\0');
         })},
        {.description = "a name length byte past the record's end",
         .words = words,
         .status = 0,
         .output = check_report(kind,
                                file + " holds 3 areas, 3 of them named\n" + file +
                                    " area 2: the name length byte, 255, runs past the end of "
                                    "the " +
                                    size + "-byte record\n",
                                can),
         .prepare = area_file_of([](const AreaKind& of) { return with_length_byte(of, 255); })},
        {.description = "a control character in a name",
         .words = words,
         .status = 1,
         .output = banner + file + " holds 3 areas, 3 of them named\n" + file +
                   " area 2: the name holds a control character (code 9), which SORT refuses\n"
                   "note: there is no " +
                   std::string(kind.work_file_name) +
                   ", so UNDO has nothing to take back\nSORT would refuse " + file +
                   "; MOVE can take it\n",
         .prepare = area_file_of([](const AreaKind& of) {
             // The tab is character code 9, the code the report gives.
             return make_area_file(of, {"General", "Tab\tName", "Alpha"});
         })},
        {.description = "names that repeat, ignoring letter case",
         .words = words,
         .status = 0,
         .output = check_report(kind,
                                file + " holds 6 areas, 6 of them named\nnote: " + file +
                                    " areas 1, 3 and 5 have the same name, ignoring letter "
                                    "case: \"Pascal\"\nnote: " +
                                    file +
                                    " areas 4 and 6 have the same name, ignoring letter case: "
                                    "\"y\"\n",
                                can),
         .prepare = area_file_of([](const AreaKind& of) {
             // Two groups of equal names and one name that stands alone. Areas 1, 3 and 5 are told
             // together and quoted as "Pascal", areas 4 and 6 as "y", each in the spelling that
             // comes first in the file; "x" must not be mentioned.
             return make_area_file(of, {"Pascal", "x", "PASCAL", "y", "pascal", "Y"});
         })},
        {.description = "a directory at the area file's name",
         .words = words,
         .status = 1,
         .output = banner,
         .error = "Zelmor: " + file + " is not a regular file; nothing was changed\n" +
                  not_regular_next_step,
         .prepare =
             [](TestHost& host, ToolRun&) {
                 fs::remove(host.path(HostFile::AreaFile));
                 fs::create_directory(host.path(HostFile::AreaFile));
             },
         .portability = Portability::PosixOnly},
        {.description = "no area file",
         .words = words,
         .status = 1,
         .output = banner,
         .error = "Error opening " + file + ": No such file or directory\n" +
                  tried("{system}/" + file) + no_area_file(kind),
         .prepare = [](TestHost& host, ToolRun&) { fs::remove(host.path(HostFile::AreaFile)); }},
        {.description = "a read-only area file",
         .words = words,
         .status = 1,
         .output = check_report(kind,
                                file + " holds 6 areas, 4 of them named\n" + file +
                                    " is read-only for you, so SORT and MOVE would refuse it\n",
                                cannot),
         .prepare =
             [](TestHost& host, ToolRun&) {
                 fs::permissions(host.path(HostFile::AreaFile), fs::perms::owner_read |
                                                                    fs::perms::group_read |
                                                                    fs::perms::others_read);
             },
         .portability = Portability::PermissionBits},
        {.description = "a system folder that takes no new file",
         .words = words,
         .status = 1,
         .output = check_report(kind,
                                file + " holds 6 areas, 4 of them named\nno file can be made in "
                                       "{system}, where SORT and MOVE need to write (Permission "
                                       "denied)\n",
                                cannot),
         .prepare =
             [](TestHost& host, ToolRun&) {
                 // CHECK has to notice that no file can be made here without leaving a trace of
                 // having looked, as the folder must be unchanged.
                 fs::permissions(host.system.path, fs::perms::owner_read | fs::perms::owner_exec);
             },
         .portability = Portability::PermissionBits},
        {.description = "a word after CHECK",
         .words = words_of(kind, {"check", "all"}),
         .status = 1,
         .output = banner,
         .error = extra_word("all")},
    };
    // Kept in a table of its own because its reports have a different note about the work file, or
    // more notes, and cannot use check_report.
    for (CommandRow& row : check_notes_rows(kind))
        rows.push_back(std::move(row));
    return rows;
}

// Rows of whole words, run on a host of message areas: the words that end the run before any
// operation, and the reports that name the kind's files outright.
std::vector<CommandRow> word_rows() {
    // The words here name one kind outright, so the rows are run once, and those for "files" work
    // as well because the host has both area files. SORT 3 9 3 shows an order of checks: 9 is past
    // the last area, but a fifth word equal to the lower area ends the run first, with status 0.
    const std::vector<CommandRow> rows = {
        {.description = "no words", .words = {}, .status = 0, .output = banner + "\n" + usage},
        {.description = "asked for the help",
         .words = {"--help"},
         .status = 0,
         .output = banner + "\n" + usage + "\n" + help},
        {.description = "asked for the help the DOS way",
         .words = {"/?"},
         .status = 0,
         .output = banner + "\n" + usage + "\n" + help},
        {.description = "asked for the version",
         .words = {"--version"},
         .status = 0,
         .output = banner},
        {.description = "an unknown kind",
         .words = {"messagesx", "areas"},
         .status = 1,
         .output = banner,
         .error = "Zelmor: unknown area kind \"messagesx\"" + help_hint},
        {.description = "an empty kind",
         .words = {"", "areas"},
         .status = 1,
         .output = banner,
         .error = "Zelmor: unknown area kind \"\"" + help_hint},
        {.description = "no operation",
         .words = {"messages"},
         .status = 1,
         .output = banner,
         .error = "Zelmor: AREAS, SORT, MOVE, CHECK, UNDO or HISTORY must follow the area kind" +
                  help_hint},
        {.description = "an unknown operation, quoted as typed",
         .words = {"Files", "LIST"},
         .status = 1,
         .output = banner,
         .error = unknown_operation("LIST")},
        {.description = "an operation word with a word after a blank",
         .words = {"messages", "areas x"},
         .status = 1,
         .output = banner,
         .error = unknown_operation("areas x")},
        {.description = "a range with one area",
         .words = {"MESSAGES", "SORT", "5", "5"},
         .status = 0,
         .output = banner,
         .error = nothing_to_do("a sort of area 5 alone leaves it where it is")},
        {.description = "SORT's word 5",
         .words = {"messages", "sort", "3", "9", "3"},
         .status = 0,
         .output = banner,
         .error = nothing_to_do("a SORT whose fifth word is its lower area ends at once")},
        {.description = "a lower above the upper",
         .words = {"MESSAGES", "MOVE", "7", "5", "9"},
         .status = 1,
         .output = banner + lower_above_upper,
         .error = lower_above(7, 5)},
        {.description = "a destination inside the block",
         .words = {"messages", "move", "4", "6", "4"},
         .status = 0,
         .output = banner,
         .error = nothing_to_do("areas 4 to 6 would move onto themselves")},
        {.description = "SORT without its range",
         .words = {"messages", "sort"},
         .status = 1,
         .output = banner,
         .error = sort_needs(message_areas)},
        {.description = "SORT with one number",
         .words = {"files", "sort", "4"},
         .status = 1,
         .output = banner,
         .error = sort_needs(file_areas)},
        {.description = "MOVE with ALL",
         .words = {"messages", "move", "all"},
         .status = 1,
         .output = banner,
         .error = move_needs(message_areas)},
        {.description = "MOVE without a destination",
         .words = {"files", "move", "1", "2"},
         .status = 1,
         .output = banner,
         .error = move_needs(file_areas)},
        {.description = "a lower of 0",
         .words = {"messages", "sort", "0", "5"},
         .status = 1,
         .output = banner,
         .error = area_zero},
        {.description = "a lower that is no number",
         .words = {"messages", "sort", "abc", "5"},
         .status = 1,
         .output = banner,
         .error = not_a_number("abc")},
        {.description = "a destination past the largest area number",
         .words = {"messages", "move", "5", "8", "65537"},
         .status = 1,
         .output = banner,
         .error = not_a_number("65537")},
        {.description = "the preview's option after MOVE's destination",
         .words = {"messages", "move", "1", "3", "10", "--dry-run"},
         .status = 1,
         .output = banner,
         .error = not_first("--dry-run")},
        {.description = "an option after AREAS ALL",
         .words = {"messages", "areas", "all", "-v"},
         .status = 1,
         .output = banner,
         .error = unknown_option("-v")},
        // Read as typed on every system: a code page's best fit would take the fullwidth forms
        // for the digit and the letters they look like, and the CJK digit for a question mark.
        {.description = "an upper that is a fullwidth digit",
         .words = {"files", "sort", "2", "\uFF15"},
         .status = 1,
         .output = banner,
         .error = not_a_number("\uFF15")},
        {.description = "a lower with a fullwidth digit after a digit",
         .words = {"messages", "move", "1\uFF12", "3", "5"},
         .status = 1,
         .output = banner,
         .error = not_a_number("1\uFF12")},
        {.description = "a kind in fullwidth letters",
         .words = {"\uFF26\uFF29\uFF2C\uFF25\uFF33", "sort", "all"},
         .status = 1,
         .output = banner,
         .error = "Zelmor: unknown area kind \"\uFF26\uFF29\uFF2C\uFF25\uFF33\"" + help_hint},
        {.description = "an upper that is a CJK digit",
         .words = {"messages", "sort", "1", "\u4E94"},
         .status = 1,
         .output = banner,
         .error = not_a_number("\u4E94")},
        {.description = "a Greek word as the upper",
         .words = {"messages", "sort", "1", "\u03A9\u03BC\u03AD\u03B3\u03B1"},
         .status = 1,
         .output = banner,
         .error = not_a_number("\u03A9\u03BC\u03AD\u03B3\u03B1")},
    };
    return rows;
}

// Reports of the listing and of RA.
std::vector<CommandRow> listing_and_ra_rows() {
    const auto kept_listing_without_area_file = [](TestHost& host, ToolRun&) {
        // With the area file gone, AREAS must fail before it opens the listing, or the earlier one
        // would be emptied. The old listing is in the recorded folder, so its loss would show.
        fs::remove(host.path(HostFile::AreaFile));
        write_file_bytes(host.path(HostFile::Listing), "1 Kept\r\n");
    };
    const auto directory_at_listing = [](TestHost& host, ToolRun&) {
        // The kind is given because the host here is one of message areas while the row's words
        // are for files; without it the folder would stand at the wrong listing's name.
        fs::create_directory(host.path(file_areas, HostFile::Listing));
    };
    // A folder whose name no single-byte code page holds, Greek and CJK letters together.
    const std::string wide_folder = "\u03A9\u03BC\u03AD\u03B3\u03B1-\u7CFB\u7EDF";
    // The name is captured by value, since the row calls this after the local string is gone. Both
    // area files are copied, so the row would work for either kind, and RA then names the new
    // folder.
    const auto area_files_in_wide_folder = [wide_folder](TestHost& host, ToolRun& run) {
        const fs::path folder = host.system.path / wide_folder;
        fs::create_directory(folder);
        for (const AreaKind* kind : area_kinds())
            fs::copy_file(host.path(*kind, HostFile::AreaFile), folder / kind->area_file_name);
        run.system_directory = folder;
    };
    // The same name without making the folder, to see the letters come through whole in an error
    // message.
    const auto missing_wide_folder = [wide_folder](TestHost& host, ToolRun& run) {
        run.system_directory = host.system.path / wide_folder;
    };
    // Windows refuses to open a directory as a file with access denied, not "is a directory".
    const std::string directory_failure =
        tool_runs_on_windows() ? "Permission denied" : "Is a directory";
    // The names MESSAGES.RA, MAREAS.RA and the like are written out here instead of being taken
    // from the kind, so these rows also check the names themselves. A folder at the listing's name
    // stops only the run that writes, so its preview succeeds.
    return {
        {.description = "RA names a folder with Greek and CJK letters",
         .words = {"messages", "areas"},
         .status = 0,
         .output = banner,
         .error = listed(4, "{working}/MAREAS.RA"),
         .prepare = area_files_in_wide_folder,
         .listing = host_listing},
        {.description = "RA names a missing folder with Greek and CJK letters",
         .words = {"files", "sort", "all"},
         .status = 1,
         .output = banner,
         .error = "Error opening FILES.RA: No such file or directory\n" +
                  tried("{system}/" + wide_folder + "/FILES.RA") + "Zelmor: RA names {system}/" +
                  wide_folder +
                  ", which does not exist\nZelmor: set RA to the host's system folder, the one "
                  "that holds FILES.RA\n",
         .prepare = missing_wide_folder},
        {.description = "an earlier listing is kept when the area file is missing",
         .words = {"messages", "areas"},
         .status = 1,
         .output = banner,
         .error = "Error opening MESSAGES.RA: No such file or directory\n" +
                  tried("{system}/MESSAGES.RA") + no_area_file(message_areas),
         .prepare = kept_listing_without_area_file},
        {.description = "a directory where the listing goes",
         .words = {"files", "areas"},
         .status = 1,
         .output = banner,
         .error =
             "Error opening FAREAS.RA: " + directory_failure + "\n" + tried("{working}/FAREAS.RA"),
         .prepare = directory_at_listing,
         .preview = PreviewResult::Succeeds},
        {.description = "a current folder that takes no listing",
         .words = {"messages", "areas"},
         .status = 1,
         .output = banner,
         .error = "Error opening MAREAS.RA: Permission denied\n" + tried("{working}/MAREAS.RA") +
                  "Zelmor: AREAS writes MAREAS.RA in the current folder; run it in a folder "
                  "where you may make files, or list on standard output with zelmor MESSAGES "
                  "AREAS -\n",
         .prepare =
             [](TestHost& host, ToolRun&) {
                 // The tool may stand in the folder and list it but not make a file there. The
                 // system folder is as usual, so the area file is read and the trouble is only the
                 // listing.
                 fs::permissions(host.working.path, fs::perms::owner_read | fs::perms::owner_exec);
             },
         .portability = Portability::PermissionBits},
        {.description = "a range refused once the listing is made",
         .words = {"messages", "areas", "7", "5"},
         .status = 1,
         .output = banner + lower_above_upper,
         .error = listed(4, "{working}/MAREAS.RA") + lower_above(7, 5),
         .listing = host_listing},
        {.description = "RA not set",
         .words = {"files", "areas"},
         .status = 1,
         .output = banner,
         .error = "Zelmor: RA is not set; set RA to the host's system directory\n",
         .prepare = [](TestHost&, ToolRun& run) { run.system_directory.reset(); }},
    };
}

// Only a POSIX environment readily holds an empty variable: on Windows, "set RA=" removes it.
// A file size limit stands for a full disk, and only Linux has one to set.
std::vector<CommandRow> linux_rows() {
    // Set through raw_system_directory and not system_directory, which holds a path: here the
    // variable is present with nothing in it, and the message differs from the one for a variable
    // that is not set.
    const Prepare empty_ra = [](TestHost&, ToolRun& run) { run.raw_system_directory = ""; };
    const std::string empty = "Zelmor: RA is empty; set RA to the host's system directory\n";
    // A listing of about 2 KB, under a limit above what the console streams receive.
    const Prepare long_listing_on_a_full_disk = [](TestHost& host, ToolRun& run) {
        ::write_area_file(host.path(HostFile::AreaFile), host.kind,
                          std::vector<std::string>(100, "Long enough area name"));
        // An earlier listing that has to outlive the failed one. The new listing of 100 areas
        // would take 2592 bytes: 192 for the numbers, and 24 for each line's blank, 21 letters and
        // line end.
        write_file_bytes(host.path(HostFile::Listing), "1 Kept\r\n");
        run.file_size_limit = 512;
    };
    // The name list of a few short names fits under the limit; the rebuilt area file does not.
    const Prepare long_file_on_a_full_disk = [](TestHost& host, ToolRun& run) {
        // The names run from "100" down to "1", so the sort has to change the file and cannot end
        // early because the order is right already.
        std::vector<std::string> names;
        for (unsigned area = 100; area > 0; --area)
            names.push_back(std::to_string(area));
        ::write_area_file(host.path(file_areas, HostFile::AreaFile), file_areas, names);
        run.file_size_limit = 8192;
    };
    // Two rows have the description "RA empty", so the one entry for it in posix_rows_run_on_dos
    // lets both run on DOS. In the two rows with a size limit, the preview succeeds because it
    // writes no file that could be too large.
    return {
        {.description = "RA empty",
         .words = {"messages", "areas"},
         .status = 1,
         .output = banner,
         .error = empty,
         .prepare = empty_ra,
         .portability = Portability::PosixOnly},
        {.description = "RA empty",
         .words = {"messages", "move", "1", "2", "4"},
         .status = 1,
         .output = banner,
         .error = empty,
         .prepare = empty_ra,
         .portability = Portability::PosixOnly},
        {.description = "a listing that cannot be written keeps the earlier one",
         .words = {"messages", "areas"},
         .status = 1,
         .output = banner,
         .error = "Error writing MAREAS.RA: File too large\n" + did_not_fit("{working}"),
         .prepare = long_listing_on_a_full_disk,
         .portability = Portability::PosixOnly,
         .preview = PreviewResult::Succeeds},
        {.description = "a rebuild that cannot be written",
         .words = {"files", "sort", "all"},
         .status = 1,
         .output = banner + sorting_up_to_writing(file_areas, 100),
         .error = "Error writing temp file: File too large\n" + did_not_fit("{system}"),
         .prepare = long_file_on_a_full_disk,
         .portability = Portability::PosixOnly,
         .preview = PreviewResult::Succeeds},
    };
}

// Builds every table and runs the rows of one portability. The operations' tables are run for both
// kinds; the last three are run once, on a host of message areas. A new table must be added here
// and in table_rows, or the DOS run will not have it.
void run_rows(Portability portability, const ToolCopy* unprivileged_tool = nullptr) {
    for (const AreaKind* kind : area_kinds()) {
        for (auto* rows_of : {&areas_rows, &sort_rows, &move_rows, &undo_rows, &check_rows}) {
            for (const CommandRow& row : rows_of(*kind)) {
                if (row.portability == portability)
                    run_row(row, *kind, unprivileged_tool);
            }
        }
    }
    for (auto* rows_of : {&word_rows, &listing_and_ra_rows, &linux_rows}) {
        for (const CommandRow& row : rows_of()) {
            if (row.portability == portability)
                run_row(row, message_areas, unprivileged_tool);
        }
    }
}

// The same rows run by the DOS build in DOSBox, all in one session. Each row's folders are
// reached through links in one folder that the session mounts as a drive, so that RA and the
// working folder have short DOS names (R:\S001, R:\W001). The rows that cannot apply to DOS
// are left out, each for a reason that the test lists.
constexpr char dos_drive = 'R';

// One run of the DOS session with all that is needed to check it afterwards. The session runs all
// jobs before any is checked, so the host, with its folders, and the record of their content must
// be kept until then.
struct DosTableRun {
    // Points into the tables that the test holds and does not own the row; the tables must outlive
    // the runs.
    const CommandRow* row = nullptr;
    const AreaKind* kind = nullptr;
    Preview preview = Preview::Off;
    std::unique_ptr<TestHost> host;
    PreparedRun prepared;
    // The names of the links to the two folders, such as S001 and W001. They are also what the
    // paths in the expected messages are built from.
    std::string system_name;
    std::string working_name;
};

// Rows whose words or checks rest on the host system rather than on the tool's rules.
const std::map<std::string, std::string> rows_left_out_on_dos = {
    {"area file named in lower case", "DOS's names have no case"},
    {"RA names a folder with Greek and CJK letters", "names DOS cannot hold"},
    {"RA names a missing folder with Greek and CJK letters", "names DOS cannot hold"},
    {"a work file that is another name of the area file", "the host's links"},
    {"an area file written after the command that made the work file",
     "the time a file was renamed, which DOS does not keep"},
    // CHECK's notes of what DOS has not.
    {"leftovers of stopped runs and of earlier versions",
     "the host build's private names, which DOS cannot hold, and files of earlier versions"},
    {"an area file written after the work file was made", "a change time, which DOS keeps not"},
};

// Rows the host build runs only on POSIX systems (Windows differs) that hold on DOS too.
const std::set<std::string> posix_rows_run_on_dos = {"area file is a directory", "RA empty"};

// Where DOS words a system's error otherwise than by the error alone.
const std::map<std::string, std::string> dos_error_words_of_rows = {
    {"RA names a missing folder", "Path not found"},
};

// Compares part by part and not letter by letter, so /tmp/ab does not lie under /tmp/a. The folder
// counts as lying under itself. Neither path has to exist, which the row with a missing RA folder
// needs.
bool lies_under(const fs::path& path, const fs::path& folder) {
    const auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

// Turns a host path into the one DOS sees through the links: with the name S001, the file
// "missing/FILES.RA" below the system folder becomes R:\S001\missing\FILES.RA. A path outside both
// folders cannot be reached on that drive and gives no value.
std::optional<std::string> dos_path_of(const DosTableRun& run, const fs::path& path) {
    const std::pair<const fs::path&, const std::string&> folders[] = {
        {run.host->system.path, run.system_name}, {run.host->working.path, run.working_name}};
    for (const auto& [folder, name] : folders) {
        if (!lies_under(path, folder))
            continue;
        std::string shown = std::string(1, dos_drive) + ":\\" + name;
        for (const fs::path& part : path.lexically_relative(folder)) {
            // For the folder itself the relative path is ".", which must not be added: the result
            // is then just R:\S001.
            if (part != ".")
                shown += "\\" + part.string();
        }
        return shown;
    }
    return std::nullopt;
}

// Looks at the run after its preparation, as most reasons, such as a size limit or another RA, are
// known only from what the row's `prepare` set. The first reason that applies is given and printed
// at the end of the test; no value means that the row runs on DOS.
std::optional<std::string> why_left_out_on_dos(const DosTableRun& run) {
    const CommandRow& row = *run.row;
    const ToolRun& tool_run = run.prepared.run;
    if (const auto named = rows_left_out_on_dos.find(row.description);
        named != rows_left_out_on_dos.end())
        return named->second;
    if (tool_run.standard_output != ConsoleOutput::File)
        return "standard output to a pipe, a terminal or a device";
    if (tool_run.file_size_limit.has_value())
        return "a limit on file sizes, which DOS has not";
    if (tool_run.run_as.has_value() || tool_run.tool.has_value())
        return "another user";
    if (!tool_run.extra_environment.empty())
        return "the host build's fault injection";
    if (tool_run.raw_system_directory.has_value() &&
        tool_run.raw_system_directory->find('/') != std::string::npos)
        return "a POSIX path in RA";
    // dos_job_of takes the DOS path of RA without asking whether there is one, so a run without
    // one must be left out here.
    if (tool_run.system_directory.has_value() && !dos_path_of(run, *tool_run.system_directory))
        return "RA outside the row's folders";
    // Measured on the finished tail, after --dry-run was added, so a row may run on DOS while its
    // preview is too long.
    if (dos_command_tail(tool_run.words).size() > 126)
        return "words longer than DOS's command tail";
    return std::nullopt;
}

// Expects a run that why_left_out_on_dos let through; otherwise the path of RA might have no
// value. Raw text for RA comes before the folder, and if neither is set the job has no RA at all,
// which is what the row "RA not set" needs.
DosJob dos_job_of(const DosTableRun& run) {
    const ToolRun& tool_run = run.prepared.run;
    DosJob job = {.folder = dos_path_of(run, tool_run.working_directory).value_or("Y:\\"),
                  .tail = dos_command_tail(tool_run.words)};
    if (tool_run.raw_system_directory.has_value())
        job.environment.push_back("RA=" + *tool_run.raw_system_directory);
    else if (tool_run.system_directory.has_value())
        job.environment.push_back("RA=" + *dos_path_of(run, *tool_run.system_directory));
    return job;
}

// The host's words for the system's errors, as DOS words them.
std::string with_dos_error_words(std::string text, const CommandRow& row) {
    const auto of_row = dos_error_words_of_rows.find(row.description);
    // Only the words for a missing file depend on the row, because DOS tells a missing file from a
    // missing folder and the host's words do not. "Permission denied" and "Is a directory" both
    // become "Access denied".
    const std::pair<std::string_view, std::string_view> words[] = {
        {"No such file or directory", of_row == dos_error_words_of_rows.end()
                                          ? std::string_view("File not found")
                                          : std::string_view(of_row->second)},
        {"Permission denied", "Access denied"},
        {"Not a directory", "Path not found"},
        {"Is a directory", "Access denied"}};
    for (const auto& [host, dos] : words) {
        // The search starts again at the place of the replacement. That comes to an end because
        // none of the DOS texts holds the host's words that they replace.
        for (auto at = text.find(host); at != std::string::npos; at = text.find(host, at))
            text.replace(at, host.size(), dos);
    }
    return text;
}

// Makes the same checks as run_command_row and run_preview_row, with three changes to what is
// expected: DOS paths, DOS error words and CR LF line ends. The expected texts come from the same
// rows, so both builds are held to one table.
void check_dos_run(const DosTableRun& run, const DosResult& result) {
    const CommandRow& row = *run.row;
    const TestHost& host = *run.host;
    const PathShown shown = [&run](const fs::path& path) {
        return dos_path_of(run, path).value_or(path.string());
    };
    const bool preview = run.preview == Preview::On;
    // False only for the preview of a row that fails just in writing; then the status must be 0
    // and the texts are not compared.
    const bool as_the_row = !preview || row.preview == PreviewResult::AsTheRow;
    SCOPED_TRACE(described(run.prepared.run.words) + ": " + row.description + " (" +
                 std::string(run.kind->area_file_name) + ")");
    EXPECT_EQ(result.problem, "");
    EXPECT_EQ(result.status, as_the_row ? row.status : 0);
    const std::string output = with_paths(row.output, host, shown);
    if (!preview) {
        EXPECT_EQ(result.output, with_crlf(output));
    } else if (as_the_row && !lists_on_console(row)) {
        EXPECT_EQ(result.output, with_crlf(previewed_output(*run.kind, output)));
    }
    std::string error = expected_error(row, host, run.prepared.system_before, run.preview, shown);
    if (preview)
        error = without_line_starting(error, "Zelmor: listed ");
    // The line ends are changed last. Paths are filled in before that, because ends_a_path knows
    // the line feed but not the carriage return, which would otherwise become part of a path at
    // the end of a line.
    error = with_crlf(with_dos_error_words(error, row));
    const std::string actual = preview ? without_listing_preview(result.error) : result.error;
    // A real run always has its standard error compared; for a preview the rule is the same as in
    // run_preview_row.
    const bool told = !preview || row.status != 0 || row.rebuilt || row.exchanged == Exchanged::Yes;
    if (as_the_row && told && !matches(actual, error)) {
        EXPECT_EQ(result.error, error);
    }
    if (preview) {
        expect_contents(contents_of(host.system.path), run.prepared.system_before, "system folder");
        expect_contents(contents_of(host.working.path), run.prepared.working_before,
                        "working folder");
        // Ends here because the checks below expect the rebuilt file or the listing, which a
        // preview must not make.
        return;
    }
    expect_system_folder(row, host, run.prepared.system_before);
    expect_working_folder(row, host, run.prepared.working_before);
}

using RowsOf = std::vector<CommandRow> (*)();

// Every row of the table, of each kind where the host runs it of each. The rows stay where
// `tables` holds them.
std::vector<std::pair<const CommandRow*, const AreaKind*>>
table_rows(std::vector<std::vector<CommandRow>>& tables) {
    std::vector<std::pair<const CommandRow*, const AreaKind*>> rows;
    for (const AreaKind* kind : area_kinds()) {
        for (auto* rows_of : {&areas_rows, &sort_rows, &move_rows, &undo_rows, &check_rows})
            tables.push_back(rows_of(*kind));
        // Goes over the tables just added for this kind, counted back from the end. The 5 must
        // equal the number of functions in the list above, or rows of one kind would be paired
        // with the other, or left out.
        for (std::size_t table = tables.size() - 5; table < tables.size(); ++table) {
            for (const CommandRow& row : tables[table])
                rows.emplace_back(&row, kind);
        }
    }
    for (RowsOf rows_of : {&word_rows, &listing_and_ra_rows, &linux_rows}) {
        // Adding a table may move the inner vectors to a new place, but moving a vector keeps its
        // elements where they are, so the row pointers taken earlier stay good.
        tables.push_back(rows_of());
        for (const CommandRow& row : tables.back())
            rows.emplace_back(&row, &message_areas);
    }
    return rows;
}

std::unique_ptr<DosTableRun> dos_table_run(const CommandRow& row, const AreaKind& kind,
                                           Preview preview, std::size_t number) {
    // Kept on the heap, so the run and its host stay in place while the list of runs grows.
    auto run = std::make_unique<DosTableRun>();
    run->row = &row;
    run->kind = &kind;
    run->preview = preview;
    run->host = std::make_unique<TestHost>(kind, host_names, AreaFiles::OfBothKinds);
    std::vector<std::string> words = row.words;
    if (preview == Preview::On)
        words.insert(words.begin(), "--dry-run");
    // No copy of the tool is passed, since the DOS build runs in the session and not as another
    // user.
    run->prepared = prepare_run(row, *run->host, nullptr, words);
    // Adding 1000 and dropping the first digit pads the number to three digits: 7 gives "1007" and
    // then "007". The names are unique for the numbers 0 to 999; 1000 would give "000" again. S or
    // W with three digits fits a DOS name of eight letters.
    const std::string digits = std::to_string(1000 + number).substr(1);
    run->system_name = "S" + digits;
    run->working_name = "W" + digits;
    return run;
}

} // namespace

TEST(DosBuild, RunsTheCommandTableAsTheHostBuildDoes) {
    // Without what the DOS tests need, the test is skipped with the reason, before any host is
    // built.
    if (const std::optional<std::string> reason = dos_tests_unavailable())
        GTEST_SKIP() << *reason;
    // Declared before the runs, which point to its rows, so that it is destroyed after them.
    std::vector<std::vector<CommandRow>> tables;
    // The one folder that becomes the drive. It holds only links, so one mount reaches the folders
    // of all the runs.
    const TemporaryDirectory links;
    std::vector<std::unique_ptr<DosTableRun>> runs;
    std::map<std::string, std::set<std::string>> left_out;
    for (const auto& [row, kind] : table_rows(tables)) {
        // Rows that are not portable are sorted out before a host is made for them, except the few
        // that are known to hold on DOS.
        if (row->portability != Portability::Portable &&
            !posix_rows_run_on_dos.contains(row->description)) {
            left_out["what DOS has not: links, owners, permission bits, signals or devices"].insert(
                row->description);
            continue;
        }
        // The same rule as in run_row, so that DOS has the same set of previews as the host build.
        const bool previews = !row->words.empty() && !row->words[0].starts_with('-') &&
                              !row->words[0].starts_with('/');
        for (const Preview preview : {Preview::Off, Preview::On}) {
            if (preview == Preview::On && !previews)
                continue;
            // The number is the count of runs accepted so far. A run that is left out just below
            // is dropped with its host, and its number goes to the next one, so the names have no
            // gaps.
            auto run = dos_table_run(*row, *kind, preview, runs.size());
            if (const std::optional<std::string> reason = why_left_out_on_dos(*run)) {
                left_out[*reason].insert(row->description);
                continue;
            }
            fs::create_directory_symlink(run->host->system.path, links.path / run->system_name);
            fs::create_directory_symlink(run->host->working.path, links.path / run->working_name);
            runs.push_back(std::move(run));
        }
    }
    std::vector<DosJob> jobs;
    // The jobs are in the order of the runs, and the results are taken by the same index further
    // down; neither list may be sorted or thinned out on its own.
    for (const auto& run : runs)
        jobs.push_back(dos_job_of(*run));
    const DosSession session = run_dos_session({{dos_drive, links.path}}, jobs);
    // Stops the test here if the session failed as a whole, because the results read below might
    // then not be there for every run.
    ASSERT_EQ(session.problem, "");
    for (std::size_t index = 0; index < runs.size(); ++index)
        check_dos_run(*runs[index], session.results[index]);
    // Prints what did not run and why, so that a row dropped from the DOS run can be seen in the
    // test's output and does not vanish quietly.
    for (const auto& [reason, descriptions] : left_out) {
        std::cout << "left out on DOS, for " << reason << ":";
        for (const std::string& description : descriptions)
            std::cout << " \"" << description << "\"";
        std::cout << "\n";
    }
    std::cout << "run on DOS: " << runs.size() << " runs of the table\n";
}

namespace {

TEST(EndToEndCommandTable, PortableRows) {
    run_rows(Portability::Portable);
}

TEST(CommandTable, PosixRows) {
    run_rows(Portability::PosixOnly);
}

// Root is not stopped by permission bits, so under root the rows run from a copy of the tool as
// the unprivileged user; any other user runs them directly.
TEST(CommandTable, PermissionRows) {
    if (!running_as_root()) {
        run_rows(Portability::PermissionBits);
        return;
    }
    // Lives until the end of the test, as every row run below starts this copy. If it could not be
    // made, no row is run: as root they would all meet files that nothing protects.
    const ToolCopy tool(unprivileged);
    if (!tool.failure.empty()) {
        skip_or_fail(tool.failure);
        return;
    }
    run_rows(Portability::PermissionBits, &tool);
}

} // namespace
