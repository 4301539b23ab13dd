// Entering a part of the program: DOS loads only the first part, so the part a command needs is
// read from ZELMOR.EXE itself into a block of DOS's, checked against the table of parts the
// build wrote into the first part, copied down over the first part's image, at offset 100h of
// the PSP's segment, by a few bytes of code put above the part's image in that block, and
// entered there as DOS enters a program.
#include "platform/dos/program_parts.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/program_context.h"

constexpr uint16_t part_paragraphs = 0x1000;
constexpr uint16_t code_offset = 0x100;
constexpr uint16_t handed_offset = 0x5C;
// Each later part is carried with its 32-byte MZ header just before its code, which tells how
// many bytes its image holds; the build lays each at the start of a 64 KiB of the file.
constexpr uint16_t header_offset = code_offset - 32;
constexpr uint16_t header_paragraphs = header_offset / 16;
constexpr uint16_t stack_room = 0x2000;
// The copying code's own bytes and, above them, the few its stack takes: the int 21h that frees
// the block, and the far return into the part.
constexpr uint16_t descent_room = 0x80;

// The build's table of the later parts, held by the first part alone: the bytes of each part's
// file (header and image) and a sum of them, so that a part read from a copy cut short or from
// another version's ZELMOR.EXE is never run. The sum takes the file as 4-byte words (the last
// filled with zero bytes), each added to the sum so far turned left by 5 bits, so that bytes
// moved or swapped change it too; a word at a time, it costs the run a fraction of a
// millisecond.
struct PartRecord {
    uint16_t length;
    uint16_t unused;
    uint32_t sum;
};
extern "C" const PartRecord later_part_records[];

// Entered at the part's segment with DX the PSP's segment, CX the image's length in 4-byte
// words, BX the block to free once copied and DI the top of the stack it may use. A part has
// no relocations, so its bytes run the same at any segment; both copies start at offset 100h and
// end below E000h, so neither passes its segment's window. The block is DOS's and the image's
// copy lies in the program's own block, so the two never overlap. The block is freed before
// the far return, with nothing in between that could take it.
extern "C" const unsigned char descent_code[];
extern "C" const unsigned char descent_code_end[];
asm(".pushsection .rodata.descent_code,\"a\",@progbits\n"
    "descent_code:\n"
    "    movw %cs, %ax\n"
    "    movw %ax, %ss\n"
    "    movw %di, %sp\n"
    "    movw %ax, %ds\n"
    "    movw %dx, %es\n"
    "    movw $0x100, %si\n"
    "    movw %si, %di\n"
    "    cld\n"
    "    rep movsl\n"
    "    movw %bx, %es\n"
    "    movb $0x49, %ah\n"
    "    int $0x21\n"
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

// One int 21h call, with DS the segment of the buffer DX addresses. The loader's calls come
// before any of the command's and are left out of the fault injector's count, so that its count
// of a command's calls is the same whichever part runs it.
static bool call_dos_for_loader(uint16_t& ax, uint16_t bx, uint16_t cx, uint16_t dx,
                                uint16_t data_segment) {
    bool carry = false;
    asm volatile("pushw %%ds\n\t"
                 "movw %[data], %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "=@ccc"(carry), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 : [data] "S"(data_segment)
                 : "memory");
    return carry;
}

// The part's file as the table tells it, read from ZELMOR.EXE into `base`'s window from offset
// E0h: FirstRuns where it was read whole. A file that ends before the part does is a copy cut
// short.
static PartEntry read_part_file(uint8_t part, uint16_t base, uint16_t length) {
    char path[128];
    if (program_path(path, sizeof path) != Lookup::Found)
        return PartEntry::Unreadable;
    uint16_t ax = 0x3D40;
    if (call_dos_for_loader(ax, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path)),
                            own_segment()))
        return PartEntry::Unreadable;
    const uint16_t handle = ax;
    ax = 0x4200;
    PartEntry entry =
        call_dos_for_loader(ax, handle, part, 0, 0) ? PartEntry::Unreadable : PartEntry::FirstRuns;
    ax = 0x3F00;
    if (entry == PartEntry::FirstRuns &&
        call_dos_for_loader(ax, handle, length, header_offset, base))
        entry = PartEntry::Unreadable;
    else if (entry == PartEntry::FirstRuns && ax != length)
        entry = PartEntry::NotThisCopy;
    ax = 0x3E00;
    (void)call_dos_for_loader(ax, handle, 0, 0, 0);
    return entry;
}

// Whether the bytes read are the part the build laid there: its header names a program of the
// length the table gives, and the sum matches. The block has room past the part for the zero
// bytes that fill its last word.
static bool part_matches(const PartRecord& record, uint16_t base) {
    ProgramHeader header;
    far_copy_in(&header, {base, header_offset}, sizeof header);
    uint32_t length = static_cast<uint32_t>(header.pages) * 512;
    if (header.last_page_bytes != 0)
        length -= 512u - header.last_page_bytes;
    if (header.magic != 0x5A4D || length != record.length || length < 32 ||
        length - 32 > 0x10000u - stack_room - code_offset)
        return false;
    const auto words = static_cast<uint16_t>((length + 3) / 4);
    FarWindowByte* bytes = open_far_window_to_write({base, header_offset}, words * 4u);
    for (uint32_t at = length; at != words * 4u; ++at)
        bytes[at] = 0;
    const auto* word = reinterpret_cast<const FarWindowWord*>(bytes);
    uint32_t sum = 0;
    for (uint16_t at = 0; at != words; ++at)
        sum = ((sum << 5) | (sum >> 27)) + word[at];
    return sum == record.sum;
}

// Hands the run to the part read into `block`, whose code lies at offset 100h of `base`: the
// handed bytes go into the PSP, the copying code above the part's image, and the jump there
// leaves the first part for good.
[[noreturn]] static void descend(uint16_t block, uint16_t base, uint16_t length, const void* handed,
                                 uint16_t size) {
    const uint16_t psp = program_prefix_segment();
    const auto descent_offset = static_cast<uint16_t>((header_offset + length + 15) & ~15u);
    const auto stack_top = static_cast<uint16_t>(descent_offset + descent_room);
    const auto words = static_cast<uint16_t>((length - 32 + 3) / 4);
    check_far_window({base, code_offset}, words * 4u);
    check_far_window({psp, code_offset}, words * 4u);
    if (size > handed_room)
        size = handed_room;
    far_copy_out({psp, handed_offset}, handed, size);
    far_copy_out({base, descent_offset}, descent_code,
                 static_cast<uint16_t>(descent_code_end - descent_code));
    asm volatile("pushw %[segment]\n\t"
                 "pushw %[offset]\n\t"
                 "lretw"
                 :
                 : [segment] "S"(base), [offset] "a"(descent_offset), "b"(block), "d"(psp),
                   "c"(words), "D"(stack_top)
                 : "memory");
    __builtin_unreachable();
}

PartEntry enter_part(uint8_t part, const void* handed, uint16_t size) {
    if (part == 0) {
        // Only a shrink, which DOS never refuses.
        (void)dos_resize_program_block(part_paragraphs);
        return PartEntry::FirstRuns;
    }
    const PartRecord& record = later_part_records[part - 1];
    // The image, the copying code and its stack, from the header on.
    const auto bytes = static_cast<uint16_t>(((record.length + 15) & ~15u) + descent_room);
    uint16_t block = 0;
    uint16_t largest = 0;
    if (dos_allocate(static_cast<uint16_t>(bytes / 16), block, largest) != DosError::None)
        return PartEntry::NotEnoughMemory;
    // The header lies at the block's first byte, the code at offset 100h of `base`.
    const auto base = static_cast<uint16_t>(block - header_paragraphs);
    check_far_window({base, header_offset}, bytes);
    PartEntry entry = read_part_file(part, base, record.length);
    if (entry == PartEntry::FirstRuns && !part_matches(record, base))
        entry = PartEntry::NotThisCopy;
    if (entry == PartEntry::FirstRuns)
        descend(block, base, record.length, handed, size);
    (void)dos_free(block);
    return entry;
}

void read_handed(void* target, uint16_t size) {
    if (size > handed_room)
        size = handed_room;
    far_copy_in(target, {own_segment(), handed_offset}, size);
}
