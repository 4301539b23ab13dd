// How a text from outside the tool (an area's name, a word the operator typed, a path, the name
// of a process) is shown to a person: every character that a terminal would act on rather than
// show, and every byte that is no part of a whole UTF-8 character, becomes "?", so that the
// line stays one line and the terminal's state stays as it was. Valid UTF-8 stays as it is.
// The DOS console reads a byte a character: there the controls alone become "?", and every
// byte from 80h to FFh stays, a letter or sign of the console's code page (437's accented
// letters and box lines, which the host's names are written in).
#pragma once

#include "rules/basic_types.h"

#if ZELMOR_HOSTED
#include <string>
#include <string_view>
#endif

// What the screen the text goes to reads: UTF-8, as a terminal of the host build's does, or a
// byte a character, as the DOS console does.
enum class ScreenKind { Utf8Terminal, EightBitConsole };

// The core needs no memory of its own: a shown text is never longer than the text, so a
// buffer of the text's size takes it. Returns how many bytes were put in `shown`, which may be
// the text itself.
size_t write_shown_text(const char* text, size_t size, char* shown,
                        ScreenKind screen = ScreenKind::Utf8Terminal);

#if ZELMOR_HOSTED
// The text as shown, for the host's messages.
std::string shown_text(std::string_view text);
#endif
