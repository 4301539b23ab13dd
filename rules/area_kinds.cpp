// The table of area file kinds: message areas and file areas. Both rows are constant data of
// the program, which no code makes at start-up: a DOS program runs none.
#include "rules/area_file.h"

constexpr AreaKind message_areas = {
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

constexpr AreaKind file_areas = {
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

// The history's names are made from the work file's, eight letters and an extension of three at
// most (rules/area_history.h), so that a state's name is never cut short.
constexpr bool holds_dos_name(const AreaKind& kind) {
    const TextView name = kind.work_file_name;
    const size_t dot = name.find('.');
    return dot != TextView::npos && dot <= 8 && name.size() - dot <= 4;
}
static_assert(holds_dos_name(message_areas) && holds_dos_name(file_areas));

ItemView<const AreaKind* const> area_kinds() {
    static constexpr FixedArray<const AreaKind*, 2> kinds = {&message_areas, &file_areas};
    return {kinds.data(), kinds.size()};
}

const AreaKind* find_area_kind(TextView word) {
    for (const AreaKind* kind : area_kinds()) {
        if (kind->command_word == word)
            return kind;
    }
    return nullptr;
}
