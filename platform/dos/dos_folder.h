// Where the program stands: the current drive and folder, as DOS names them, for the messages
// that name a file of the working folder by its whole path.
#pragma once

#include "platform/dos/dos_calls.h"

#include <stddef.h>

// "W:\J105\" for the folder J105 of drive W:, "C:\" for a drive's root, ended by a zero byte;
// `room` must hold at least 68 bytes, the most DOS gives.
[[nodiscard]] DosError dos_current_folder(char* path, size_t room);
