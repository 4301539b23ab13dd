// The run's own handlers of int 23h and int 24h. Both are entered from inside a DOS call: int 23h
// with the registers and stack of the run as they were at the call, int 24h on DOS's own stack,
// where the compiled code, which takes SS to be its own segment, cannot run. So the handlers
// are a few instructions of their own, and call compiled code only with DS, ES and SS the run's.
#include "platform/dos/break_handlers.h"

#include "platform/dos/console.h"
#include "platform/dos/dos_calls.h"

namespace {
// Where the run stands for a Ctrl-C: before its commit it ends the run, which has changed
// nothing; in the commit it waits for the commit's end; after it the change stands, so the run
// ends with the success status.
enum class BreakStage : uint8_t { BeforeCommit, InCommit, PressedInCommit, AfterCommit };
} // namespace

static volatile BreakStage break_stage = BreakStage::BeforeCommit;

extern "C" {
// The int 24h handler that was there before, offset then segment, which ours passes the error
// to; and DOS's stack while an Abort that allows no Fail runs the end hook. That runs on the
// deepest 512 bytes of the run's own 8 KiB stack (from the end of the zero data, program.ld),
// which no run reaches.
[[gnu::used]] uint16_t previous_critical[2];
[[gnu::used]] uint16_t interrupted_stack[2];
void break_entry();
void critical_entry();
void answer_abort();

[[gnu::used]] void on_break() {
    const BreakStage stage = break_stage;
    if (stage == BreakStage::InCommit || stage == BreakStage::PressedInCommit) {
        break_stage = BreakStage::PressedInCommit;
        return;
    }
    dos_exit(stage == BreakStage::AfterCommit ? ExitStatus::Success : ExitStatus::Failure);
}

// DOS ends the run once the handler returns; what it would not hand back goes first.
[[gnu::used]] void on_abort_without_fail() {
    run_program_end_hook();
}
}

// int 23h: returning (with IRET) has DOS go on with the call it was in. int 24h: the answer in
// AL; an Abort or an Ignore becomes a Fail where AH allows one, since an Ignore would pass a
// read or a write the disk did not make as done.
asm(".pushsection .text.break_handlers,\"ax\",@progbits\n"
    "break_entry:\n"
    "    pushal\n"
    "    pushw %ds\n"
    "    pushw %es\n"
    "    movw %cs, %ax\n"
    "    movw %ax, %ds\n"
    "    movw %ax, %es\n"
    "    cld\n"
    "    calll on_break\n"
    "    popw %es\n"
    "    popw %ds\n"
    "    popal\n"
    "    iretw\n"
    "critical_entry:\n"
    "    pushw %bx\n"
    "    movb %ah, %bl\n"
    "    pushfw\n"
    "    lcallw *%cs:previous_critical\n"
    "    cmpb $1, %al\n"
    "    je 2f\n"
    "    testb $0x08, %bl\n"
    "    jz 1f\n"
    "    movb $3, %al\n"
    "    jmp 2f\n"
    "1:  cmpb $2, %al\n"
    "    jne 2f\n"
    "    movw %ss, %cs:interrupted_stack+2\n"
    "    movw %sp, %cs:interrupted_stack\n"
    "    movw %cs, %bx\n"
    "    movw %bx, %ss\n"
    "    movl $__bss_end+512, %esp\n"
    "    pushal\n"
    "    pushw %ds\n"
    "    pushw %es\n"
    "    movw %bx, %ds\n"
    "    movw %bx, %es\n"
    "    cld\n"
    "    calll on_abort_without_fail\n"
    "    popw %es\n"
    "    popw %ds\n"
    "    popal\n"
    "    movw %cs:interrupted_stack+2, %ss\n"
    "    movw %cs:interrupted_stack, %sp\n"
    "2:  popw %bx\n"
    "    iretw\n"
    "answer_abort:\n"
    "    movb $2, %al\n"
    "    iretw\n"
    ".popsection\n");

static uint16_t offset_of(void (*code)()) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(code));
}

static void set_vector(uint8_t number, void (*handler)()) {
    uint16_t ax = static_cast<uint16_t>(0x2500 | number);
    asm volatile("int $0x21" : "+a"(ax) : "d"(offset_of(handler)) : "memory");
}

void take_break_handlers() {
    uint16_t ax = 0x3524;
    uint16_t offset = 0;
    uint16_t segment = 0;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %%dx\n\t"
                 "popw %%es"
                 : "+a"(ax), "=b"(offset), "=d"(segment)
                 :
                 : "memory");
    previous_critical[0] = offset;
    previous_critical[1] = segment;
    set_vector(0x23, break_entry);
    set_vector(0x24, critical_entry);
}

void hold_breaks() {
    break_stage = BreakStage::InCommit;
}

void end_break_hold() {
    const BreakStage stage = break_stage;
    break_stage = BreakStage::AfterCommit;
    if (stage != BreakStage::PressedInCommit)
        return;
    flush_console(console_output);
    flush_console(console_error);
    dos_exit(ExitStatus::Success);
}

void raise_break() {
    asm volatile("int $0x23" : : : "memory");
}

// The operator's answer comes from a handler that answers Abort, in place of DOS's prompt.
uint8_t raise_aborted_critical_error(uint8_t allowed) {
    previous_critical[0] = offset_of(answer_abort);
    previous_critical[1] = own_segment();
    // AL: drive A:; DI: "drive not ready", a disk error while reading.
    uint16_t ax = static_cast<uint16_t>(allowed << 8);
    asm volatile("int $0x24" : "+a"(ax) : "D"(static_cast<uint16_t>(2)) : "memory");
    return static_cast<uint8_t>(ax);
}
