// Entering a part of the program: the part's image is copied down over the first part's, at
// offset 100h of the PSP's segment, by a few bytes of code put above the part's image in its own
// segment, where nothing of the first part runs, and entered there as DOS enters a program.
#include "platform/dos/program_parts.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_report.h"
#include "platform/dos/far_memory.h"

constexpr uint16_t part_paragraphs = 0x1000;
constexpr uint16_t code_offset = 0x100;
constexpr uint16_t handed_offset = 0x5C;
// Each later part is carried with its 32-byte MZ header just before its code, which tells how
// many bytes its image holds.
constexpr uint16_t header_offset = code_offset - 32;
// The top of a part's own 8 KiB stack, which nothing uses before the part runs: the copying
// code lies there, its stack below it, both above any part's image (program.ld holds a part's
// code, data and stack to 64 KiB).
#define DESCENT_OFFSET "0xFF00"
constexpr uint16_t descent_offset = 0xFF00;
constexpr uint16_t stack_room = 0x2000;

// Entered at the part's segment with DX the PSP's segment and CX the image's length in 4-byte
// words. A part has no relocations, so its bytes run the same at any segment; both copies start
// at offset 100h and end below E000h, so neither passes its segment's window, and the part's
// image lies 64 KiB or more above the first part's, so the copy never overlaps itself.
extern "C" const unsigned char descent_code[];
extern "C" const unsigned char descent_code_end[];
asm(".pushsection .rodata.descent_code,\"a\",@progbits\n"
    "descent_code:\n"
    "    movw %cs, %ax\n"
    "    movw %ax, %ss\n"
    "    movw $" DESCENT_OFFSET ", %sp\n"
    "    movw %ax, %ds\n"
    "    movw %dx, %es\n"
    "    movw $0x100, %si\n"
    "    movw %si, %di\n"
    "    cld\n"
    "    rep movsl\n"
    "    pushw %dx\n"
    "    pushw $0x100\n"
    "    lretw\n"
    "descent_code_end:\n"
    ".popsection\n");

namespace {
struct ProgramHeader {
    uint16_t magic;
    uint16_t last_page_bytes;
    uint16_t pages;
};
} // namespace

// The bytes of the part's code and data, as its header tells the length of its file.
static uint16_t image_length(uint16_t segment) {
    ProgramHeader header;
    far_copy_in(&header, {segment, header_offset}, sizeof header);
    uint32_t length = static_cast<uint32_t>(header.pages) * 512;
    if (header.last_page_bytes != 0)
        length -= 512u - header.last_page_bytes;
    if (header.magic != 0x5A4D || length < 32 || length - 32 > 0x10000u - stack_room - code_offset)
        refuse("internal error: a part of ZELMOR.EXE has no program header");
    return static_cast<uint16_t>(length - 32);
}

void enter_part(uint8_t part, const void* handed, uint16_t size) {
    const uint16_t psp = program_prefix_segment();
    if (part == 0) {
        // Only a shrink, which DOS never refuses; the later parts were never run.
        (void)dos_resize_program_block(part_paragraphs);
        return;
    }
    const auto segment = static_cast<uint16_t>(psp + part * part_paragraphs);
    const uint16_t length = image_length(segment);
    const auto words = static_cast<uint16_t>((length + 3) / 4);
    check_far_window({segment, code_offset}, words * 4u);
    check_far_window({psp, code_offset}, words * 4u);
    if (size > handed_room)
        size = handed_room;
    far_copy_out({psp, handed_offset}, handed, size);
    far_copy_out({segment, descent_offset}, descent_code,
                 static_cast<uint16_t>(descent_code_end - descent_code));
    asm volatile("pushw %[segment]\n\t"
                 "pushw %[offset]\n\t"
                 "lretw"
                 :
                 : [segment] "b"(segment), [offset] "i"(descent_offset), "d"(psp), "c"(words)
                 : "memory");
    __builtin_unreachable();
}

void read_handed(void* target, uint16_t size) {
    if (size > handed_room)
        size = handed_room;
    far_copy_in(target, {own_segment(), handed_offset}, size);
}
