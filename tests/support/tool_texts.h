// What the tool prints that many tests expect whole: the banner every run opens with, the usage
// and the help, the hint that follows a refusal of the words and the steps of a sort; and how a
// test names the words it ran.
#pragma once

#include "cli/usage.h"
#include "rules/area_file.h"
#include "tests/support/run_tool.h"

#include <string>
#include <string_view>
#include <vector>

inline const std::string banner = "Zelmor 1.01 Area maintenance for message and file areas\n";

inline const std::string usage = "Syntax: zelmor MESSAGES SORT ALL\n"
                                 "        zelmor MESSAGES SORT lower upper\n"
                                 "        zelmor MESSAGES MOVE lower upper destination\n"
                                 "        zelmor MESSAGES AREAS\n"
                                 "\n"
                                 "        zelmor FILES SORT ALL\n"
                                 "        zelmor FILES SORT lower upper\n"
                                 "        zelmor FILES MOVE lower upper destination\n"
                                 "        zelmor FILES AREAS\n";

// The short help that --help shows after the usage is the tool's own text; the test holds the
// tool to showing it there, whole.
inline const std::string help(help_text);

inline const std::string help_hint = "; see zelmor --help\n";

// The line after every report that memory ran out, and after a run stopped because another
// program cut short the file it read.
inline const std::string memory_next_step_line =
    "Zelmor: free some memory, for example by ending other programs, and run the command again\n";
inline const std::string lost_file_next_step_line =
    "Zelmor: run the command again when the host is not writing its configuration\n";

// The lines after refusals that many tests meet.
inline const std::string untrusted_link_next_step =
    "Zelmor: a link that another user could have planted is not followed; it must belong to you "
    "or to the owner of its folder: replace it with one of theirs, or set RA to the folder that "
    "holds the area file\n";
inline const std::string not_regular_next_step =
    "Zelmor: something other than a file stands at its name, such as a folder; move it aside and "
    "put the area file there\n";

inline std::string read_only_next_step(std::string_view area_file_name) {
    return "Zelmor: " + std::string(area_file_name) +
           " is read-only for you, so SORT and MOVE refuse it; run as a user who may write it, "
           "or give yourself write permission on it\n";
}

inline std::string not_kept_state_next_step(std::string_view command_name) {
    return "Zelmor: it is not a state Zelmor kept, and stays where it is; zelmor " +
           std::string(command_name) + " HISTORY lists the kept states\n";
}

// The steps SORT shows on one line as it works on the area file, up to the "done" that ends a
// sort that succeeded.
inline std::string sort_steps(std::string_view area_file_name) {
    const std::string file(area_file_name);
    return "Reading " + file + "...Sorting " + file + "...Writing " + file + "...";
}

// What a preview prints on standard output in place of a command's: the same words, less the
// step that says the area file is written, and the "done" that ends a sort marked as a preview's.
inline std::string previewed_output(const AreaKind& kind, std::string output) {
    const std::string writing = "Writing " + std::string(kind.area_file_name) + "...";
    if (const std::size_t at = output.find(writing); at != std::string::npos)
        output.erase(at, writing.size());
    const std::string done = "...done\n";
    if (const std::size_t at = output.find(done); at != std::string::npos)
        output.replace(at, done.size(), "...done (preview)\n");
    return output;
}

// Whether a text says that a file was written or replaced: what a preview's standard output,
// kept in a log alone, must never say.
inline bool claims_a_write(std::string_view text) {
    for (const std::string_view claim :
         {"Writing", "wrote", "written", "replaced", "exchanged", "is put back"}) {
        if (text.find(claim) != std::string_view::npos)
            return true;
    }
    return false;
}

// A listing as AREAS - writes it to standard output, from the listing file's DOS text: every CR
// LF ends a line as the tested system's console text does.
inline std::string console_listing(std::string_view dos_text) {
    if (tool_runs_on_windows())
        return std::string(dos_text);
    std::string text;
    for (std::size_t at = 0; at < dos_text.size(); ++at) {
        if (dos_text.substr(at, 2) != "\r\n")
            text += dos_text[at];
    }
    return text;
}

// What AREAS says on standard error once the listing file is in place, with the path as the
// command table's rows write it.
inline std::string listed(std::size_t areas, std::string_view path) {
    return "Zelmor: listed " + std::to_string(areas) + (areas == 1 ? " area in " : " areas in ") +
           std::string(path) + "\n";
}

// Each word in brackets, so that empty words and blanks show.
inline std::string described(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += "[" + word + "]";
    return text;
}
