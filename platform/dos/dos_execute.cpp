// EXEC (AX=4B00h): DOS runs the program and comes back with every register but CS and IP lost,
// the stack's included, so the stack pointer is kept in the code segment, which the child cannot
// move, and the segments are made ours again from CS.
#include "platform/dos/dos_calls.h"

namespace {
struct [[gnu::packed]] ExecBlock {
    uint16_t environment_segment;
    uint16_t tail_offset;
    uint16_t tail_segment;
    uint16_t first_fcb_offset;
    uint16_t first_fcb_segment;
    uint16_t second_fcb_offset;
    uint16_t second_fcb_segment;
};
} // namespace

// DOS copies the two file control blocks into the child's PSP; the child gets empty ones.
static unsigned char empty_control_block[37];
static uint32_t stack_during_exec;

static uint16_t offset_of(const void* data) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

DosError dos_execute(const char* program, const ExecParameters& parameters) {
    const uint16_t segment = own_segment();
    const ExecBlock block = {parameters.environment_segment,
                             offset_of(parameters.command_tail),
                             segment,
                             offset_of(empty_control_block),
                             segment,
                             offset_of(empty_control_block),
                             segment};
    uint16_t ax = 0x4B00;
    uint16_t bx = offset_of(&block);
    uint16_t dx = offset_of(program);
    // The carry comes back in CX as all ones or zero: a flag output would need one register more.
    uint16_t carry = 0;
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movl %%esp, %%cs:%[saved]\n\t"
                 "int $0x21\n\t"
                 "movw %%cs, %%bx\n\t"
                 "movw %%bx, %%ss\n\t"
                 "movl %%cs:%[saved], %%esp\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%ebp\n\t"
                 "sbbw %%cx, %%cx"
                 : "=c"(carry), "+a"(ax), "+b"(bx), "+d"(dx), [saved] "=m"(stack_during_exec)
                 :
                 : "esi", "edi", "memory", "cc");
    return carry != 0 ? static_cast<DosError>(ax) : DosError::None;
}
