// Entering a part of the program: its segment is the PSP's and 64 KiB for each part before it.
#include "platform/dos/program_parts.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/far_memory.h"

constexpr uint16_t part_paragraphs = 0x1000;
constexpr uint16_t prefix_size = 256;
constexpr uint16_t handed_offset = 0x5C;

uint8_t current_part() {
    return static_cast<uint8_t>((own_segment() - program_prefix_segment()) / part_paragraphs);
}

// A part reads its command tail and environment in the 256 bytes before its code, where a
// program finds its PSP; those bytes of its segment are its own, so the PSP is copied there.
static void copy_prefix(uint16_t segment) {
    unsigned char prefix[prefix_size];
    far_copy_in(prefix, {program_prefix_segment(), 0}, prefix_size);
    far_copy_out({segment, 0}, prefix, prefix_size);
}

void enter_part(uint8_t part, const void* handed, uint16_t size) {
    const uint16_t psp = program_prefix_segment();
    const auto segment = static_cast<uint16_t>(psp + part * part_paragraphs);
    if (part == current_part()) {
        // Only a shrink, which DOS never refuses; the parts above were never run.
        (void)dos_resize_program_block(static_cast<uint16_t>(segment - psp + part_paragraphs));
        return;
    }
    copy_prefix(segment);
    if (size > handed_room)
        size = handed_room;
    far_copy_out({segment, handed_offset}, handed, size);
    // The part's entry sets its own DS, ES, SS and stack.
    asm volatile("pushw %0\n\t"
                 "pushw $0x100\n\t"
                 "lretw"
                 :
                 : "r"(segment)
                 : "memory");
    __builtin_unreachable();
}

void read_handed(void* target, uint16_t size) {
    if (size > handed_room)
        size = handed_room;
    far_copy_in(target, {own_segment(), handed_offset}, size);
}
