// Settling a commit that a run left halfway.
#include "dos/engine/stopped_commit.h"

#include "dos/engine/area_folder.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_report.h"

void new_area_file_name(const AreaKind& kind, char* name, size_t room) {
    const TextView area_file = kind.area_file_name;
    zero_ended(area_file.substr(0, area_file.find('.')), name, room);
    size_t length = 0;
    while (name[length] != '\0')
        ++length;
    zero_ended(".ZNW", name + length, room - length);
}

static bool name_exists(const char* path) {
    uint16_t attributes = 0;
    return dos_get_attributes(path, attributes) == DosError::None;
}

// "MESSAGES.ZNW holds ..." with the area file's names.
static void tell_settling(const AreaKind& kind, const char* new_name, TextView what) {
    MessageText message;
    add(message, new_name);
    add(message, what);
    add(message, kind.area_file_name);
    warn(message.bytes);
}

static void put_new_file_in_place(const AreaKind& kind, const char* new_path, const char* area_path,
                                  const char* new_name, Preview preview) {
    if (preview == Preview::On)
        return tell_settling(kind, new_name,
                             " holds the new content of a run stopped in its commit; this was a "
                             "preview, so it was not put in place as ");
    if (const DosError error = dos_rename(new_path, area_path); error != DosError::None) {
        char text[64];
        zero_ended(kind.replace_error_text, text, sizeof text);
        fail(text, error);
    }
    tell_settling(kind, new_name,
                  " held the new content of a run stopped in its commit; it is now ");
}

static void remove_partial_file(const AreaKind& kind, const char* new_path, const char* new_name,
                                Preview preview) {
    if (preview == Preview::On)
        return;
    if (dos_delete(new_path) != DosError::None)
        tell_settling(kind, new_name,
                      " is left from a run stopped before its commit and could not be removed; "
                      "it is not ");
}

void finish_stopped_commit(const AreaKind& kind, Preview preview) {
    char new_name[16];
    new_area_file_name(kind, new_name, sizeof new_name);
    char new_path[path_room];
    system_file_path(new_name, new_path, sizeof new_path);
    if (!name_exists(new_path))
        return;
    char area_path[path_room];
    system_file_path(kind.area_file_name, area_path, sizeof area_path);
    if (name_exists(area_path))
        return remove_partial_file(kind, new_path, new_name, preview);
    put_new_file_in_place(kind, new_path, area_path, new_name, preview);
}
