// Writing the range texts of SORT and MOVE.
#include "rules/range_texts.h"

#include "rules/change_texts.h"

// Fills the sentences that SORT and MOVE print about their ranges. The writers hand write_filled a
// pattern with arrays of values, and it gives the next text to each @ and the next number to each
// #, from left to right. It does not count them, so a changed pattern needs its arrays changed in
// step; nullptr stands where a pattern has no mark of that kind.
void write_sort_heading(TextWriter& writer, size_t lower, size_t upper) {
    const size_t numbers[] = {lower, upper};
    write_filled(writer, "Sorting areas # to #", nullptr, numbers);
}

void write_past_the_last(TextWriter& writer, const AreaKind& kind, size_t area_count,
                         TextView which, size_t number, RangeReport report) {
    // The note follows "the last" with no blank between, and is empty unless the report is
    // HostRangeError.
    const TextView note = report == RangeReport::HostRangeError ? kind.range_error_note : "";
    const TextView texts[] = {kind.area_file_name, areas_word(area_count), which, note};
    // The count stands twice because the pattern names it first as what the file holds and last as
    // the most to give.
    const size_t numbers[] = {area_count, number, area_count};
    write_filled(writer,
                 "@ holds #@, and the @ area # is past the last@; give at most #, or -1 for the "
                 "last area; nothing was changed",
                 texts, numbers);
}

// The host build has always said "areas" here, whatever the count.
void write_lower_past_the_last(TextWriter& writer, const AreaKind& kind, size_t area_count,
                               size_t lower) {
    // With 5 areas and a lower area of 8: "holds 5 areas, so -1 stands for area 5, before the
    // lower area 8".
    const size_t numbers[] = {area_count, area_count, lower};
    write_filled(writer,
                 "@ holds # areas, so -1 stands for area #, before the lower area #; nothing was "
                 "changed",
                 &kind.area_file_name, numbers);
}

void write_past_the_numbers(TextWriter& writer, size_t last_destination) {
    const size_t numbers[] = {last_destination, most_areas};
    write_filled(writer, "the moved areas would end at area #, past area #; nothing was changed",
                 nullptr, numbers);
}

void write_past_the_numbers_next_step(TextWriter& writer, size_t block_length) {
    const TextView texts[] = {areas_word(block_length)};
    // The block ends at destination + length - 1, which may reach most_areas but not pass it: 3
    // areas fit from most_areas - 2 at most.
    const size_t numbers[] = {block_length, most_areas - block_length + 1};
    write_filled(writer, "the #@ of the block fit only from a destination of at most #", texts,
                 numbers);
}

void write_control_character_refusal(TextWriter& writer, const AreaKind& kind, size_t area) {
    // One @ and one # each take a single value, so the addresses serve as arrays of one.
    write_filled(writer,
                 "@ area # has a control character in its name, which SORT cannot order; nothing "
                 "was changed",
                 &kind.area_file_name, &area);
}

void write_control_character_next_step(TextWriter& writer, size_t area) {
    write_filled(writer,
                 "give area # a name without control characters in the host's configuration, or "
                 "sort a range without it; MOVE takes the file as it is",
                 nullptr, &area);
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
