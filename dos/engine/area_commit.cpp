// The commit of a new area file as a sequence of renames, since DOS's rename replaces no file.
#include "dos/engine/area_commit.h"

#include "dos/engine/area_folder.h"
#include "platform/dos/dos_report.h"
#include "rules/area_history.h"

void state_path(const AreaKind& kind, size_t number, char* path) {
    const ShortName name = state_name(kind, number);
    system_file_path(name.text(), path, path_room);
}

static ChainStanding chain_standing(const AreaKind& kind) {
    ChainStanding standing{};
    for (size_t number = 1; number <= kept_state_count; ++number) {
        char path[path_room];
        state_path(kind, number, path);
        uint16_t attributes = 0;
        const bool present = dos_get_attributes(path, attributes) == DosError::None;
        standing[number - 1] = present ? StateStanding::Kept : StateStanding::Missing;
    }
    return standing;
}

// Before the area file's rename a failure leaves it whole with its old content; the new file
// goes, and the chain stays as far as it moved, which the next change continues.
[[noreturn]] static void fail_before_commit(const char* new_path, DosError error) {
    (void)dos_delete(new_path);
    fail_with(work_file_write_error_text, error);
}

static void move_chain_up(const AreaKind& kind, const char* new_path, size_t vacated) {
    const ChainShift shift = plan_chain_shift(chain_standing(kind), vacated);
    char from[path_room];
    char to[path_room];
    if (shift.replaced != 0) {
        state_path(kind, shift.replaced, to);
        if (const DosError error = dos_delete(to); error != DosError::None)
            fail_before_commit(new_path, error);
    }
    for (size_t number = shift.highest_moved; number >= 1; --number) {
        state_path(kind, number, from);
        state_path(kind, number + 1, to);
        if (const DosError error = dos_rename(from, to); error != DosError::None)
            fail_before_commit(new_path, error);
    }
}

void commit_written_file(const AreaKind& kind, const char* new_path, size_t vacated) {
    move_chain_up(kind, new_path, vacated);
    char area_path[path_room];
    char state_one[path_room];
    system_file_path(kind.area_file_name, area_path, sizeof area_path);
    state_path(kind, 1, state_one);
    if (const DosError error = dos_rename(area_path, state_one); error != DosError::None)
        fail_before_commit(new_path, error);
    if (const DosError error = dos_rename(new_path, area_path); error != DosError::None) {
        char text[64];
        zero_ended(kind.replace_error_text, text, sizeof text);
        MessageText note;
        add(note, "the new content is whole in ");
        add(note, new_path);
        add(note, "; the next run puts it in place");
        fail(text, error, note.bytes);
    }
}
