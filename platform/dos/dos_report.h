// How the DOS build speaks of a problem, as the host build does: it refuses ("Zelmor: " and the
// text on standard error, then the failure status) or fails (the step, a colon and what DOS
// said, then the tool's notes). Console lines end with CR LF, as DOS's do.
#pragma once

#include "platform/dos/dos_calls.h"
#include "platform/dos/far_memory.h"

// What DOS's error code means, in words an operator reads after the step that met it.
const char* dos_error_text(DosError error);

[[noreturn]] void refuse(const char* text);
// "text: what DOS said", then "Zelmor: note" where there is a note.
[[noreturn]] void fail(const char* text, DosError cause, const char* note = nullptr);

// The far-pointer helpers' assertion: an access that would pass the end of its segment's 64 KiB.
[[noreturn]] void report_broken_window(FarAddress address, uint32_t size);
