// The table of area file kinds: message areas and file areas.
#include "rules/area_file.h"

#include <array>
#include <string>

const AreaKind message_areas = {
    .command_word = "messages",
    .command_name = "MESSAGES",
    .record_size = 224,
    .area_file_name = "MESSAGES.RA",
    .work_file_name = "MESSAGES.TMP",
    .new_file_name = "MESSAGES.NEW",
    .sorted_list_file_name = "MESSAGES.SRT",
    .listing_file_name = "MAREAS.RA",
    .open_error_text = "Error opening MESSAGES.RA",
    .read_error_text = "Error reading MESSAGES.RA",
    .range_error_text = "Message area out of range",
    .range_error_note = "",
    .reading_progress_text = "Reading MESSAGES.RA...",
    .sorting_progress_text = "Sorting MESSAGES.RA...",
    .writing_progress_text = "Writing MESSAGES.RA...",
    .replace_error_text = "Error replacing MESSAGES.RA",
    .listing_open_error_text = "Error opening MAREAS.RA",
    .listing_write_error_text = "Error writing MAREAS.RA",
};

const AreaKind file_areas = {
    .command_word = "files",
    .command_name = "FILES",
    .record_size = 168,
    .area_file_name = "FILES.RA",
    .work_file_name = "FILES.TMP",
    .new_file_name = "FILES.NEW",
    .sorted_list_file_name = "FILES.SRT",
    .listing_file_name = "FAREAS.RA",
    .open_error_text = "Error opening FILES.RA",
    .read_error_text = "Error reading FILES.RA",
    // The host's tools said "Message area" for file areas too, and scripts look for it.
    .range_error_text = "Message area out of range",
    .range_error_note = " (the host's text says \"Message area\" for file areas too)",
    .reading_progress_text = "Reading FILES.RA...",
    .sorting_progress_text = "Sorting FILES.RA...",
    .writing_progress_text = "Writing FILES.RA...",
    .replace_error_text = "Error replacing FILES.RA",
    .listing_open_error_text = "Error opening FAREAS.RA",
    .listing_write_error_text = "Error writing FAREAS.RA",
};

std::span<const AreaKind* const> area_kinds() {
    static constexpr std::array<const AreaKind*, 2> kinds = {&message_areas, &file_areas};
    return kinds;
}

const AreaKind* find_area_kind(std::string_view word) {
    for (const AreaKind* kind : area_kinds()) {
        if (kind->command_word == word)
            return kind;
    }
    return nullptr;
}

std::string past_the_last_next_step(const AreaKind& kind, std::size_t area_count,
                                    std::string_view which, std::size_t number,
                                    RangeReport report) {
    const std::string_view note =
        report == RangeReport::HostRangeError ? kind.range_error_note : std::string_view();
    return std::string(kind.area_file_name) + " holds " + std::to_string(area_count) +
           (area_count == 1 ? " area" : " areas") + ", and the " + std::string(which) + " area " +
           std::to_string(number) + " is past the last" + std::string(note) + "; give at most " +
           std::to_string(area_count) + ", or -1 for the last area; nothing was changed";
}
