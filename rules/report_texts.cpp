// Writing the report lines that carry a count or a path.
#include "rules/report_texts.h"

// Builds the report lines piece by piece, each write_text or write_number appending where the last
// one stopped, so the order of calls is the order of the words. A piece that does not fit the
// writer's capacity is cut there, and no caller is told.
void write_listing_preview(TextWriter& writer, TextView where) {
    write_text(writer, "would write the listing to ");
    write_text(writer, where);
    write_text(writer, "; ");
    write_text(writer, preview_end_text);
}

void write_listed(TextWriter& writer, uint64_t listed, TextView path) {
    write_text(writer, "listed ");
    write_number(writer, listed);
    // Only a count of 1 is singular; an empty listing reads "listed 0 areas in ".
    write_text(writer, listed == 1 ? " area in " : " areas in ");
    write_text(writer, path);
}

void write_system_folder_problem(TextWriter& writer, TextView folder, SystemFolderProblem problem) {
    write_text(writer, "RA names ");
    write_text(writer, folder);
    write_text(writer, problem == SystemFolderProblem::Missing ? ", which does not exist"
                                                               : ", which is not a folder");
}

void write_set_ra_step(TextWriter& writer, const AreaKind& kind) {
    write_text(writer, "set RA to the host's system folder, the one that holds ");
    write_text(writer, kind.area_file_name);
}

// Ends in write_set_ra_step, whose words therefore begin in lower case and bring no separator of
// their own; the "; " before it is written here.
void write_no_area_file_step(TextWriter& writer, const AreaKind& kind, TextView folder) {
    write_text(writer, "there is no ");
    write_text(writer, kind.area_file_name);
    write_text(writer, " in ");
    write_text(writer, folder);
    write_text(writer, ", the folder RA names; ");
    write_set_ra_step(writer, kind);
}

void write_locked_next_step(TextWriter& writer, TextView holder) {
    write_text(writer, "another run is at work on it; try again when ");
    // The holder stands mid-sentence, so unknown_holder_words fits here as well as a program's
    // name.
    write_text(writer, holder);
    write_text(writer, " has ended");
}
