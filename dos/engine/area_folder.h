// The host's system folder as RA names it, and the paths of the files the DOS program reads and
// writes there.
#pragma once

#include "platform/dos/dos_calls.h"
#include "rules/area_file.h"
#include "rules/text_writer.h"

#include <stddef.h>

// Room for a DOS path of the tool's: RA's folder, a backslash and an 8.3 name.
constexpr size_t path_room = 160;

// The text with a zero byte after it, cut to the room, as DOS's calls and the reports take it.
void zero_ended(TextView text, char* out, size_t room);

// RA's folder with `name` after it: R:, R:\ and R:\HOST all take it. Refuses where RA is unset,
// empty or too long, as the host build does.
void system_file_path(TextView name, char* path, size_t room);

// The failure `text` ("Error writing temp file") with DOS's error in words; the program ends.
[[noreturn]] void fail_with(TextView text, DosError error);

// "Error opening MESSAGES.RA" with DOS's error in words, the path tried, and where the file or
// RA's folder is missing, or the file is read-only, what is wrong and what to do, as the host
// build tells it.
[[noreturn]] void fail_to_open_area_file(const AreaKind& kind, DosError error, const char* path);

// DOS has no users and no permissions: a file is read-only by its attribute alone, which DOS's
// rename and the tool's commit would pass over, so SORT, MOVE and UNDO keep to it themselves.
inline constexpr TextView read_only_problem_text = "is read-only";
bool is_read_only(const char* path);

// The refusal for memory that DOS could not give, in the host build's words, and what to do.
[[noreturn]] void refuse_for_memory();

// "warning: ..." and such, "Zelmor: " and the text on standard error; the program goes on.
void warn(TextView text);

// A message made of parts, ended by a zero byte as the reports take it; what passes its room
// is cut off.
struct MessageText {
    char bytes[path_room + 96] = {};
    size_t length = 0;
};

void add(MessageText& message, TextView part);
void add_number(MessageText& message, uint32_t number);

// One of the rules' writers, after what the message holds, its zero byte kept.
template <typename Write> void add_written(MessageText& message, Write write) {
    TextWriter writer = {
        .bytes = message.bytes, .capacity = sizeof message.bytes - 1, .length = message.length};
    write(writer);
    message.length = writer.length;
    message.bytes[message.length] = '\0';
}
