// Writing the report lines that carry a count or a path.
#include "rules/report_texts.h"

void write_listing_preview(TextWriter& writer, TextView where) {
    write_text(writer, "would write the listing to ");
    write_text(writer, where);
    write_text(writer, "; ");
    write_text(writer, preview_end_text);
}

void write_listed(TextWriter& writer, uint64_t listed, TextView path) {
    write_text(writer, "listed ");
    write_number(writer, listed);
    write_text(writer, listed == 1 ? " area in " : " areas in ");
    write_text(writer, path);
}
