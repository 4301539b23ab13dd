// The start of every DOS program of the project, and of each part of one made of several: one
// 64 KiB segment for code, data and stack, the rest of conventional memory handed back to DOS,
// the static constructors run, then dos_main, whose status ends the program.
#include "dos/runtime.h"
#include "platform/dos/dos_calls.h"

extern "C" {
extern char __bss_start[];
extern char __bss_end[];
using Constructor = void (*)();
extern Constructor __init_array_start[];
extern Constructor __init_array_end[];
// The paragraphs from this segment to the end of the program's last part (the linker script's).
extern char program_paragraphs[];
}

extern "C" [[noreturn]] void start_program() {
    for (char* byte = __bss_start; byte != __bss_end; ++byte)
        *reinterpret_cast<volatile char*>(byte) = 0;
    // Blocks that AH=48h gives must lie above the program, so its own block is cut to its
    // parts; every part runs at the PSP's segment, where its block starts, so a later part,
    // linked alone, keeps its own 64 KiB.
    const auto paragraphs = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(program_paragraphs));
    if (dos_resize_program_block(paragraphs) != DosError::None)
        dos_exit(ExitStatus::Failure);
    for (Constructor* constructor = __init_array_start; constructor != __init_array_end;
         ++constructor)
        (*constructor)();
    dos_exit(static_cast<ExitStatus>(dos_main()));
}

// DOS enters with CS = DS = SS = the PSP's segment already (the header says so), but only SP is
// set: clang's code addresses the stack through all of ESP, so its upper half is cleared.
extern "C" [[noreturn, gnu::naked, gnu::section(".text.startup_entry")]] void _start() {
    asm volatile("cli\n\t"
                 "movw %cs, %ax\n\t"
                 "movw %ax, %ds\n\t"
                 "movw %ax, %es\n\t"
                 "movw %ax, %ss\n\t"
                 "movl $0xFFFC, %esp\n\t"
                 "sti\n\t"
                 "cld\n\t"
                 "calll start_program\n\t");
}
