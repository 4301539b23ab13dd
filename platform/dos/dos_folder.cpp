// The current drive (AH=19h) and its current folder (AH=47h, which gives the folder without its
// drive and first backslash into DS:SI).
#include "platform/dos/dos_folder.h"

DosError dos_current_folder(char* path, size_t room) {
    if (room < 68)
        return DosError::InvalidFunction;
    uint16_t ax = 0x1900;
    asm volatile("int $0x21" : "+a"(ax) : : "memory");
    path[0] = static_cast<char>('A' + (ax & 0xFF));
    path[1] = ':';
    path[2] = '\\';
    bool carry = false;
    ax = 0x4700;
    uint16_t dx = 0;
    const uint16_t si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path + 3));
    asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax), "+d"(dx) : "S"(si) : "memory");
    if (carry)
        return static_cast<DosError>(ax);
    size_t length = 3;
    while (path[length] != '\0')
        ++length;
    if (length > 3)
        path[length++] = '\\';
    path[length] = '\0';
    return DosError::None;
}
