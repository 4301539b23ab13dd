// What DOS gives a program as it starts: the command tail in its PSP, split into words, the
// environment block, and the program's own path after it.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The tail holds at most 126 bytes, so it splits into at most 64 words, none longer than it.
constexpr size_t most_command_words = 64;

// The words of the command tail: split at blanks and tabs, a double quote starting or ending a
// stretch in which blanks and tabs belong to the word; the quotes themselves are taken off, and
// "" is an empty word. Each word is ended by a zero byte in `text`.
struct CommandWords {
    size_t count = 0;
    const char* words[most_command_words] = {};
    char text[256] = {};
};

void read_command_words(CommandWords& words);
// The same for a tail given as its bytes, as DOS stores it in the PSP (a count byte, then the
// text); used by the launcher for its own tail too.
void split_command_tail(const unsigned char* tail, CommandWords& words);

enum class Lookup { Found, Missing, TooLong };

// The value of the environment variable `name` (as DOS stores names, in capitals), copied with
// a zero byte at its end into `value` of `room` bytes.
Lookup find_environment(const char* name, char* value, size_t room);

// The program's own path, which DOS puts after the environment (DOS 3 and later).
Lookup program_path(char* path, size_t room);

// The segment of the environment block, from the PSP.
uint16_t environment_segment();
