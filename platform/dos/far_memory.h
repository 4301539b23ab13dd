// Memory outside the program's own 64 KiB segment, reached through FS with clang's segment
// address spaces. Every access stays inside a window of 64 KiB from its segment: a real 386 in
// real mode faults on an offset past FFFFh, and an emulator may not, so the helpers check it
// themselves and stop the program where an access would cross its window.
#pragma once

#include <stddef.h>
#include <stdint.h>

// A segment and an offset into it, as real mode addresses bytes.
struct FarAddress {
    uint16_t segment;
    uint16_t offset;
};

// The address `distance` bytes into the memory that starts at `segment`, made so that the offset
// is below 16: from there on a window of 65,520 bytes at least lies ahead.
FarAddress far_address(uint16_t segment, uint32_t distance);

// The address `distance` bytes past `address`, made as far_address makes it.
FarAddress far_step(FarAddress address, uint32_t distance);

// The address as a count of bytes from the start of memory.
uint32_t linear_address(FarAddress address);

// The address of a byte of the program's own segment.
FarAddress near_as_far(const void* data);

// Stops the program, telling where, when `size` bytes from `address` would reach past the
// window of its segment.
void check_far_window(FarAddress address, uint32_t size);

// Far bytes reached straight through FS, for a loop over one window that would otherwise pay a
// check and a load of FS for every byte it touches.
using FarWindowByte = uint8_t __attribute__((address_space(257)));
using FarWindowWord = uint32_t __attribute__((address_space(257)));

// Checks that `size` bytes from `address` lie inside its segment's window, loads FS with the
// segment and gives the window's first byte. The pointer holds only until FS is loaded again:
// by any other call of these helpers, or of any function that may make one or call DOS.
FarWindowByte* open_far_window_to_write(FarAddress address, uint32_t size);
inline const FarWindowByte* open_far_window(FarAddress address, uint32_t size) {
    return open_far_window_to_write(address, size);
}

void far_copy_in(void* target, FarAddress source, uint16_t size);
void far_copy_out(FarAddress target, const void* source, uint16_t size);
uint8_t far_read_byte(FarAddress address);
void far_write_byte(FarAddress address, uint8_t value);
