// Writing to standard output and standard error through DOS handles 1 and 2, gathered so that
// a listing costs one DOS call for many lines. A line feed in the texts given goes out as CR LF.
#pragma once

#include "platform/dos/dos_calls.h"

#include <stddef.h>
#include <stdint.h>

// The buffer's bytes lie apart from it, so that a buffer that names its handle takes no room in
// the program file for its empty bytes.
struct ConsoleBuffer {
    DosHandle handle;
    char* bytes;
    uint16_t size;
    uint16_t filled = 0;
};

extern ConsoleBuffer console_output;
extern ConsoleBuffer console_error;

// Bytes as they are, with no line end changed.
void put_bytes(ConsoleBuffer& console, const char* data, size_t size);
// A text ended by a zero byte, each line feed in it written as CR LF.
void put_text(ConsoleBuffer& console, const char* text);
void put_number(ConsoleBuffer& console, uint32_t number);
// Far bytes as they are, after what the buffer holds, in one DOS call: a long output gathered
// elsewhere needs no second copy through the buffer.
void put_far_bytes(ConsoleBuffer& console, FarAddress data, uint16_t size);
// Where a handle's bytes go: the screen, through DOS's console device, or anything else (a file,
// NUL, a printer, a serial line), which takes them as they are.
enum class OutputPlace { Elsewhere, Screen };
// Where DOS cannot tell, the bytes go as they are.
OutputPlace output_place(DosHandle handle);

// Sends what the buffer holds; a console that cannot take it ends the program with the failure
// status, since what it was told is lost.
void flush_console(ConsoleBuffer& console);
