// What SORT and MOVE say of their ranges, in both builds: the heading of a sort, a range or
// block that reaches past the last area or past the last area number, with what to give
// instead, a name in the range that SORT cannot order, and why a command whose result is the
// area file as it is writes nothing. A text
// with numbers is written into the caller's memory, without the tool's "Zelmor: " before it and
// without a line end.
#pragma once

#include "rules/area_file.h"
#include "rules/basic_types.h"
#include "rules/text_writer.h"

#if ZELMOR_HOSTED
#include <string>
#include <string_view>
#endif

// The host's earlier tools printed this on standard output, with its line end, and operators'
// scripts look for it there; the line after it says what to give.
inline constexpr TextView upper_too_large_message = "Upper too large\n";

// The progress's last word after a sort.
inline constexpr TextView sort_done_words = "done";
inline constexpr TextView sort_previewed_words = "done (preview)";

// Why a SORT or a MOVE whose new file would be the old one byte for byte writes nothing.
inline constexpr TextView sort_in_order_reason = "the areas to sort are in order already";
inline constexpr TextView move_in_place_reason = "each area would get the record it holds already";

// "Sorting areas 3 to 12", the sort's heading on standard output.
void write_sort_heading(TextWriter& writer, size_t lower, size_t upper);

// The line after a refusal of a range that ends past the file's last area: "MESSAGES.RA holds
// 17 areas, and the upper area 30 is past the last; give at most 17, or -1 for the last area;
// nothing was changed", the kind's note after the host's range error.
void write_past_the_last(TextWriter& writer, const AreaKind& kind, size_t area_count,
                         TextView which, size_t number, RangeReport report);

// After a MOVE's "Lower area less than upper" where -1 made the upper area the last.
void write_lower_past_the_last(TextWriter& writer, const AreaKind& kind, size_t area_count,
                               size_t lower);

// A block that would end past the last area number, and the line after it: the last
// destination from which the block's areas fit.
void write_past_the_numbers(TextWriter& writer, size_t last_destination);
void write_past_the_numbers_next_step(TextWriter& writer, size_t block_length);

// A name in the range that holds a control character, which SORT refuses, since the names it
// orders are lines of text: "MESSAGES.RA area 7 has a control character in its name, which SORT
// cannot order; nothing was changed", and what to do instead.
void write_control_character_refusal(TextWriter& writer, const AreaKind& kind, size_t area);
void write_control_character_next_step(TextWriter& writer, size_t area);

#if ZELMOR_HOSTED
std::string past_the_last_next_step(const AreaKind& kind, std::size_t area_count,
                                    std::string_view which, std::size_t number, RangeReport report);
#endif
