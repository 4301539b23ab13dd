// Writing the range texts of SORT and MOVE.
#include "rules/range_texts.h"

static void write_count_of(TextWriter& writer, size_t count) {
    write_number(writer, count);
    write_text(writer, count == 1 ? " area" : " areas");
}

void write_sort_heading(TextWriter& writer, size_t lower, size_t upper) {
    write_text(writer, "Sorting areas ");
    write_number(writer, lower);
    write_text(writer, " to ");
    write_number(writer, upper);
}

void write_past_the_last(TextWriter& writer, const AreaKind& kind, size_t area_count,
                         TextView which, size_t number, RangeReport report) {
    write_text(writer, kind.area_file_name);
    write_text(writer, " holds ");
    write_count_of(writer, area_count);
    write_text(writer, ", and the ");
    write_text(writer, which);
    write_text(writer, " area ");
    write_number(writer, number);
    write_text(writer, " is past the last");
    if (report == RangeReport::HostRangeError)
        write_text(writer, kind.range_error_note);
    write_text(writer, "; give at most ");
    write_number(writer, area_count);
    write_text(writer, ", or -1 for the last area; nothing was changed");
}

// The host build has always said "areas" here, whatever the count.
void write_lower_past_the_last(TextWriter& writer, const AreaKind& kind, size_t area_count,
                               size_t lower) {
    write_text(writer, kind.area_file_name);
    write_text(writer, " holds ");
    write_number(writer, area_count);
    write_text(writer, " areas, so -1 stands for area ");
    write_number(writer, area_count);
    write_text(writer, ", before the lower area ");
    write_number(writer, lower);
    write_text(writer, "; nothing was changed");
}

void write_past_the_numbers(TextWriter& writer, size_t last_destination) {
    write_text(writer, "the moved areas would end at area ");
    write_number(writer, last_destination);
    write_text(writer, ", past area ");
    write_number(writer, most_areas);
    write_text(writer, "; nothing was changed");
}

void write_past_the_numbers_next_step(TextWriter& writer, size_t block_length) {
    write_text(writer, "the ");
    write_count_of(writer, block_length);
    write_text(writer, " of the block fit only from a destination of at most ");
    write_number(writer, most_areas - block_length + 1);
}

#if ZELMOR_HOSTED
std::string past_the_last_next_step(const AreaKind& kind, std::size_t area_count,
                                    std::string_view which, std::size_t number,
                                    RangeReport report) {
    return written_text(which.size(), [&](TextWriter& writer) {
        write_past_the_last(writer, kind, area_count, which, number, report);
    });
}
#endif
