// What every DOS program of the project is given: the entry it defines, and the memory and
// arithmetic functions that clang's code calls, which no library supplies here.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The program itself, entered after the start-up; its result is the exit status.
int dos_main();

extern "C" {
void* memcpy(void* target, const void* source, size_t size);
void* memmove(void* target, const void* source, size_t size);
void* memset(void* target, int value, size_t size);
int memcmp(const void* left, const void* right, size_t size);
}

// The length of a string ended by a zero byte.
size_t text_length(const char* text);
