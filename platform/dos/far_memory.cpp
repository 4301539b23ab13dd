// The far memory helpers: each loads FS with the segment and then reads and writes through
// pointers of clang's address space 257, which clang prefixes with FS.
#include "platform/dos/far_memory.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_report.h"

using FarByte = volatile uint8_t __attribute__((address_space(257)));
// Copies go four bytes at a time: an emulated instruction costs the same for one byte or four.
using FarWord = volatile uint32_t __attribute__((address_space(257)));

// The segment FS holds; the compiler neither knows nor keeps FS, so it is loaded before each
// access in the same helper.
static void load_fs(uint16_t segment) {
    asm volatile("movw %0, %%fs" : : "r"(segment) : "memory");
}

static FarByte* far_pointer(uint16_t offset) {
    return reinterpret_cast<FarByte*>(static_cast<uintptr_t>(offset));
}

FarAddress far_address(uint16_t segment, uint32_t distance) {
    const uint32_t linear = (static_cast<uint32_t>(segment) << 4) + distance;
    return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0x0F)};
}

FarAddress far_step(FarAddress address, uint32_t distance) {
    return far_address(address.segment, address.offset + distance);
}

uint32_t linear_address(FarAddress address) {
    return (static_cast<uint32_t>(address.segment) << 4) + address.offset;
}

FarAddress near_as_far(const void* data) {
    return {own_segment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data))};
}

void check_far_window(FarAddress address, uint32_t size) {
    if (static_cast<uint32_t>(address.offset) + size <= 0x10000)
        return;
    report_broken_window(address, size);
}

FarWindowByte* open_far_window_to_write(FarAddress address, uint32_t size) {
    check_far_window(address, size);
    load_fs(address.segment);
    return reinterpret_cast<FarWindowByte*>(static_cast<uintptr_t>(address.offset));
}

void far_copy_in(void* target, FarAddress source, uint16_t size) {
    check_far_window(source, size);
    load_fs(source.segment);
    auto* to = static_cast<uint8_t*>(target);
    FarByte* from = far_pointer(source.offset);
    uint16_t index = 0;
    for (; index + 4 <= size; index = static_cast<uint16_t>(index + 4)) {
        const uint32_t word = *reinterpret_cast<FarWord*>(from + index);
        __builtin_memcpy(to + index, &word, 4);
    }
    for (; index < size; ++index)
        to[index] = from[index];
}

void far_copy_out(FarAddress target, const void* source, uint16_t size) {
    check_far_window(target, size);
    load_fs(target.segment);
    const auto* from = static_cast<const uint8_t*>(source);
    FarByte* to = far_pointer(target.offset);
    uint16_t index = 0;
    for (; index + 4 <= size; index = static_cast<uint16_t>(index + 4)) {
        uint32_t word = 0;
        __builtin_memcpy(&word, from + index, 4);
        *reinterpret_cast<FarWord*>(to + index) = word;
    }
    for (; index < size; ++index)
        to[index] = from[index];
}

uint8_t far_read_byte(FarAddress address) {
    check_far_window(address, 1);
    load_fs(address.segment);
    return *far_pointer(address.offset);
}

void far_write_byte(FarAddress address, uint8_t value) {
    check_far_window(address, 1);
    load_fs(address.segment);
    *far_pointer(address.offset) = value;
}
