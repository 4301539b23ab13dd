// Settling a commit that a run left halfway.
#include "dos/engine/stopped_commit.h"

#include "dos/engine/area_commit.h"
#include "dos/engine/area_folder.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_report.h"
#include "rules/area_history.h"

// The area file's base name and `extension` (".ZNW").
static void private_name(const AreaKind& kind, TextView extension, char* name, size_t room) {
    const TextView area_file = kind.area_file_name;
    zero_ended(area_file.substr(0, area_file.find('.')), name, room);
    size_t length = 0;
    while (name[length] != '\0')
        ++length;
    zero_ended(extension, name + length, room - length);
}

void new_area_file_name(const AreaKind& kind, char* name, size_t room) {
    private_name(kind, ".ZNW", name, room);
}

void old_area_file_name(const AreaKind& kind, char* name, size_t room) {
    private_name(kind, ".ZOL", name, room);
}

// The new file's name holds the area file's base name, so only its extension differs. The
// oldest state is never set aside (it is removed as for a change), so the number is one digit.
void set_aside_state_path(const char* new_path, size_t number, char* path) {
    size_t length = 0;
    for (; new_path[length] != '\0'; ++length)
        path[length] = new_path[length];
    path[length] = '\0';
    path[length - 3] = 'U';
    path[length - 2] = '0';
    path[length - 1] = static_cast<char>('0' + number);
}

// What DOS answered for a name whose presence it could not tell. Taken for missing, a file of a
// stopped commit would be settled as another instant's, and a state lost or kept twice, so the
// settling stops before it acts.
static DosError untold = DosError::None;

static bool name_exists(const char* path) {
    uint16_t attributes = 0;
    const DosError error = dos_get_attributes(path, attributes);
    if (error == DosError::FileNotFound || error == DosError::PathNotFound)
        return false;
    if (error != DosError::None)
        untold = error;
    return true;
}

// What a settling did with a file of a stopped commit, or in a preview would do.
struct Settled {
    TextView content;
    TextView done;
    TextView not_done;
};

// "MESSAGES.ZNW held the new content of a run stopped in its commit; it is now MESSAGES.RA",
// one pattern for every file, as a pattern costs less than the words it would repeat.
static void tell_settling(const char* private_file, const Settled& settled, TextView last,
                          Preview preview) {
    const TextView texts[] = {private_file, settled.content,
                              preview == Preview::On ? settled.not_done : settled.done, last};
    MessageText message;
    add_written(message, [&](TextWriter& writer) {
        write_filled(writer,
                     preview == Preview::On
                         ? "@ holds the @ content of a run stopped in its commit; this was a "
                           "preview, so it was not @@"
                         : "@ held the @ content of a run stopped in its commit; it is @@",
                     texts, nullptr);
    });
    warn(message.bytes);
}

// The paths and names a settling looks at, each written before it is read.
struct CommitNames {
    char new_name[16];
    char old_name[16];
    char new_path[path_room];
    char old_path[path_room];
    char area_path[path_room];
    // The state a stopped UNDO n set aside, empty where none was.
    char set_aside_path[path_room];
};

static void find_names(const AreaKind& kind, CommitNames& names) {
    new_area_file_name(kind, names.new_name, sizeof names.new_name);
    old_area_file_name(kind, names.old_name, sizeof names.old_name);
    system_file_path(names.new_name, names.new_path, sizeof names.new_path);
    system_file_path(names.old_name, names.old_path, sizeof names.old_path);
    system_file_path(kind.area_file_name, names.area_path, sizeof names.area_path);
}

// A whole file of a stopped commit renamed to the area file's name, which is free.
static void put_in_place(const AreaKind& kind, const CommitNames& names, const char* from_path,
                         const char* from_name, const Settled& settled, Preview preview) {
    if (preview == Preview::Off)
        if (const DosError error = dos_rename(from_path, names.area_path); error != DosError::None)
            fail_with(kind.replace_error_text, error);
    tell_settling(from_name, settled, kind.area_file_name, preview);
}

// The number of the state a stopped UNDO n set aside, or 0.
static size_t find_set_aside_state(CommitNames& names) {
    for (size_t number = 1; number < kept_state_count; ++number) {
        set_aside_state_path(names.new_path, number, names.set_aside_path);
        if (name_exists(names.set_aside_path))
            return number;
    }
    names.set_aside_path[0] = '\0';
    return 0;
}

// The change was not made: the state set aside takes back its number, which the stopped run
// left free, before the new file that holds its copy is removed. As that removal, it is the
// commit not made undone, and told by nothing.
static void put_set_aside_state_back(const AreaKind& kind, CommitNames& names, size_t number,
                                     Preview preview) {
    char state[path_room];
    state_path(kind, number, state);
    if (preview == Preview::Off)
        if (const DosError error = dos_rename(names.set_aside_path, state); error != DosError::None)
            fail_with(kind.replace_error_text, error);
    names.set_aside_path[0] = '\0';
}

static void remove_partial_file(const AreaKind& kind, const CommitNames& names, Preview preview) {
    if (preview == Preview::On)
        return;
    if (dos_delete(names.new_path) == DosError::None)
        return;
    MessageText message;
    add(message, names.new_name);
    add(message, " is left from a run stopped before its commit and could not be removed; it is "
                 "not ");
    add(message, kind.area_file_name);
    warn(message.bytes);
}

// The old content of a commit that stands, beside the new area file: it becomes state 1.
static void finish_kept_states(const AreaKind& kind, const CommitNames& names, Preview preview) {
    const ShortName state_one = state_name(kind, 1);
    if (preview == Preview::Off)
        if (const DosError error = finish_chain(kind, names.old_path, names.set_aside_path);
            error != DosError::None)
            fail_with(kind.replace_error_text, error);
    tell_settling(names.old_name, {"old", "now ", "made "}, state_one.text(), preview);
}

void finish_stopped_commit(const AreaKind& kind, Preview preview) {
    CommitNames names;
    find_names(kind, names);
    const bool new_file = name_exists(names.new_path);
    const bool old_file = name_exists(names.old_path);
    if (!new_file && !old_file)
        return;
    const bool area_file = name_exists(names.area_path);
    // Where the change stands, the state set aside goes with the move of the states.
    const size_t set_aside = find_set_aside_state(names);
    if (untold != DosError::None)
        fail_with(kind.replace_error_text, untold);
    if (set_aside != 0 && !(old_file && (new_file || area_file)))
        put_set_aside_state_back(kind, names, set_aside, preview);
    if (new_file && area_file)
        remove_partial_file(kind, names, preview);
    if (new_file && !area_file)
        put_in_place(kind, names, names.new_path, names.new_name,
                     {"new", "now ", "put in place as "}, preview);
    if (!old_file)
        return;
    if (!new_file && !area_file)
        return put_in_place(kind, names, names.old_path, names.old_name,
                            {"old", "again ", "put back as "}, preview);
    finish_kept_states(kind, names, preview);
}
