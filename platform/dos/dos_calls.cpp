// The int 21h calls. DOS takes its arguments in the 16-bit registers and says it failed with
// the carry flag, the error code then in AX. Where a buffer lies in another segment, DS is
// pointed at it for the call alone, since clang's code relies on DS being our segment.
#include "platform/dos/dos_calls.h"

#include "platform/dos/break_handlers.h"
#include "platform/dos/fault_injection.h"

namespace {
struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t di = 0;
};
} // namespace

constexpr uint16_t general_failure = 31;
constexpr uint16_t sharing_violation = 32;
constexpr uint16_t access_denied = 5;
constexpr uint16_t failed_on_critical_error = 83;

static ProgramEndHook program_end_hook = nullptr;

void set_program_end_hook(ProgramEndHook hook) {
    program_end_hook = hook;
}

void run_program_end_hook() {
    const ProgramEndHook hook = program_end_hook;
    program_end_hook = nullptr;
    if (hook != nullptr)
        hook();
}

// Whether DOS failed (carry set); the registers come back as DOS left them.
// The registers are taken into locals first: the asm uses five and the carry a sixth, and the
// structure's address would need one more than the 386 has free. DOS keeps SI, and no call of
// the tool's passes anything in it.
static bool call_dos_uncounted(Registers& registers) {
    bool carry = false;
    uint16_t ax = registers.ax, bx = registers.bx, cx = registers.cx, dx = registers.dx;
    uint16_t di = registers.di;
    asm volatile("int $0x21"
                 : "=@ccc"(carry), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di)
                 :
                 : "memory");
    registers = {ax, bx, cx, dx, di};
    return carry;
}

// Another program's write, as the injector makes it: a byte more at the end of the file whose
// path is at `path`, made through calls the injector does not count.
static void append_as_another_program(uint16_t path) {
    Registers registers;
    registers.ax = 0x3D41;
    registers.dx = path;
    if (call_dos_uncounted(registers))
        return;
    const uint16_t handle = registers.ax;
    registers = {.ax = 0x4202, .bx = handle};
    call_dos_uncounted(registers);
    static const char written = '!';
    registers = {.ax = 0x4000,
                 .bx = handle,
                 .cx = 1,
                 .dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&written))};
    call_dos_uncounted(registers);
    registers = {.ax = 0x3E00, .bx = handle};
    call_dos_uncounted(registers);
}

[[noreturn]] static void end_as_injected() {
    uint16_t ax = 0x4C00 | ended_by_injector_status;
    asm volatile("int $0x21" : "+a"(ax) : : "memory");
    __builtin_unreachable();
}

// A critical error answered with Abort: the call fails where the run's handler made the answer
// a Fail, as DOS fails it; otherwise DOS ends the run there, without its end hook.
static void inject_abort(Registers& registers, InjectedFault fault) {
    const auto allowed = static_cast<uint8_t>(retry_allowed | ignore_allowed |
                                              (fault == InjectedFault::Abort ? fail_allowed : 0));
    if (raise_aborted_critical_error(allowed) != answer_fail)
        end_as_injected();
    registers.ax = failed_on_critical_error;
}

// Whether the tests' fault injector takes the call instead of DOS: it fails as a general
// failure or after a critical error, or the program ends there. Where the injector writes as
// another program would, or presses Ctrl-C, the call is then made as usual.
static bool injected(Registers& registers) {
    const uint8_t number = static_cast<uint8_t>(registers.ax >> 8);
    const InjectedFault fault = injected_fault(registers.ax);
    if (fault == InjectedFault::None)
        return false;
    if (fault == InjectedFault::WriteBefore) {
        if (number == 0x3D)
            append_as_another_program(registers.dx);
        return false;
    }
    if (fault == InjectedFault::Break) {
        raise_break();
        return false;
    }
    if (fault == InjectedFault::Abort || fault == InjectedFault::AbortWithoutFail) {
        inject_abort(registers, fault);
        return true;
    }
    if (fault == InjectedFault::End) {
        run_program_end_hook();
        end_as_injected();
    }
    registers.ax = fault == InjectedFault::Share      ? sharing_violation
                   : fault == InjectedFault::ReadOnly ? access_denied
                                                      : general_failure;
    return true;
}

static bool call_dos(Registers& registers) {
    if (injected(registers))
        return true;
    return call_dos_uncounted(registers);
}

// The same with DS pointed at `segment` for the call.
// Only reads and writes (BX, CX, DS:DX) take a buffer in another segment.
static bool call_dos_with_data_segment(Registers& registers, uint16_t segment) {
    if (injected(registers))
        return true;
    bool carry = false;
    uint16_t ax = registers.ax, bx = registers.bx, cx = registers.cx, dx = registers.dx;
    asm volatile("pushw %%ds\n\t"
                 "movw %[segment], %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "=@ccc"(carry), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 : [segment] "m"(segment)
                 : "memory");
    registers = {ax, bx, cx, dx, registers.di};
    return carry;
}

static uint16_t offset_of(const void* data) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

static DosError outcome(bool failed, const Registers& registers) {
    return failed ? static_cast<DosError>(registers.ax) : DosError::None;
}

static uint16_t function(uint8_t number, uint8_t low = 0) {
    return static_cast<uint16_t>((number << 8) | low);
}

DosError dos_open(const char* path, OpenAccess access, OpenSharing sharing, DosHandle& handle) {
    Registers registers;
    registers.ax = function(
        0x3D, static_cast<uint8_t>(static_cast<uint8_t>(access) | static_cast<uint8_t>(sharing)));
    registers.dx = offset_of(path);
    const bool failed = call_dos(registers);
    handle = registers.ax;
    return outcome(failed, registers);
}

static DosError create_with(uint8_t number, const char* path, DosHandle& handle) {
    Registers registers;
    registers.ax = function(number);
    registers.cx = 0;
    registers.dx = offset_of(path);
    const bool failed = call_dos(registers);
    handle = registers.ax;
    return outcome(failed, registers);
}

DosError dos_create(const char* path, DosHandle& handle) {
    return create_with(0x3C, path, handle);
}

DosError dos_create_new(const char* path, DosHandle& handle) {
    return create_with(0x5B, path, handle);
}

static DosError transfer(uint8_t number, DosHandle handle, FarAddress data, uint16_t size,
                         uint16_t& done) {
    Registers registers;
    registers.ax = function(number);
    registers.bx = handle;
    registers.cx = size;
    registers.dx = data.offset;
    check_far_window(data, size);
    const bool failed = data.segment == own_segment()
                            ? call_dos(registers)
                            : call_dos_with_data_segment(registers, data.segment);
    done = failed ? 0 : registers.ax;
    return outcome(failed, registers);
}

DosError dos_read(DosHandle handle, void* data, uint16_t size, uint16_t& got) {
    return transfer(0x3F, handle, near_as_far(data), size, got);
}

DosError dos_read_far(DosHandle handle, FarAddress data, uint16_t size, uint16_t& got) {
    return transfer(0x3F, handle, data, size, got);
}

DosError dos_write(DosHandle handle, const void* data, uint16_t size, uint16_t& written) {
    return transfer(0x40, handle, near_as_far(data), size, written);
}

DosError dos_write_far(DosHandle handle, FarAddress data, uint16_t size, uint16_t& written) {
    return transfer(0x40, handle, data, size, written);
}

DosError dos_seek(DosHandle handle, int32_t distance, SeekOrigin origin, uint32_t& position) {
    Registers registers;
    registers.ax = function(0x42, static_cast<uint8_t>(origin));
    registers.bx = handle;
    const auto bits = static_cast<uint32_t>(distance);
    registers.cx = static_cast<uint16_t>(bits >> 16);
    registers.dx = static_cast<uint16_t>(bits & 0xFFFF);
    const bool failed = call_dos(registers);
    position = (static_cast<uint32_t>(registers.dx) << 16) | registers.ax;
    return outcome(failed, registers);
}

DosError dos_file_size(DosHandle handle, uint32_t& size) {
    uint32_t position = 0;
    if (const DosError error = dos_seek(handle, 0, SeekOrigin::Current, position);
        error != DosError::None)
        return error;
    if (const DosError error = dos_seek(handle, 0, SeekOrigin::End, size); error != DosError::None)
        return error;
    uint32_t back = 0;
    return dos_seek(handle, static_cast<int32_t>(position), SeekOrigin::Start, back);
}

static DosError handle_call(uint8_t number, DosHandle handle) {
    Registers registers;
    registers.ax = function(number);
    registers.bx = handle;
    const bool failed = call_dos(registers);
    return outcome(failed, registers);
}

DosError dos_close(DosHandle handle) {
    return handle_call(0x3E, handle);
}

DosError dos_commit(DosHandle handle) {
    return handle_call(0x68, handle);
}

DosError dos_file_stamp(DosHandle handle, uint32_t& stamp) {
    Registers registers;
    registers.ax = function(0x57, 0x00);
    registers.bx = handle;
    const bool failed = call_dos(registers);
    stamp = failed ? 0 : (static_cast<uint32_t>(registers.dx) << 16) | registers.cx;
    return outcome(failed, registers);
}

// The clock is no file call, so the fault injector never takes it.
DosClock dos_clock() {
    Registers date;
    date.ax = function(0x2A);
    (void)call_dos(date);
    Registers time;
    time.ax = function(0x2C);
    (void)call_dos(time);
    return {date.cx,
            static_cast<uint8_t>(date.dx >> 8),
            static_cast<uint8_t>(date.dx & 0xFF),
            static_cast<uint8_t>(time.cx >> 8),
            static_cast<uint8_t>(time.cx & 0xFF),
            static_cast<uint8_t>(time.dx >> 8)};
}

DosError dos_rename(const char* from, const char* to) {
    Registers registers;
    registers.ax = function(0x56);
    registers.dx = offset_of(from);
    registers.di = offset_of(to);
    const bool failed = call_dos(registers);
    return outcome(failed, registers);
}

static DosError path_call(uint16_t ax, const char* path, Registers& registers) {
    registers.ax = ax;
    registers.dx = offset_of(path);
    const bool failed = call_dos(registers);
    return outcome(failed, registers);
}

DosError dos_delete(const char* path) {
    Registers registers;
    return path_call(function(0x41), path, registers);
}

DosError dos_get_attributes(const char* path, uint16_t& attributes) {
    Registers registers;
    const DosError error = path_call(function(0x43, 0x00), path, registers);
    attributes = static_cast<uint16_t>(registers.cx | injected_attributes(path));
    return error;
}

// What fails in clearing the attributes fails the removal too, and is told by it.
DosError dos_delete_whatever_attributes(const char* path) {
    Registers registers;
    (void)path_call(function(0x43, 0x01), path, registers);
    return path_call(function(0x41), path, registers);
}

DosError dos_change_folder(const char* path) {
    Registers registers;
    return path_call(function(0x3B), path, registers);
}

DosError dos_device_information(DosHandle handle, uint16_t& information) {
    Registers registers;
    registers.ax = function(0x44, 0x00);
    registers.bx = handle;
    const bool failed = call_dos(registers);
    information = failed ? 0 : registers.dx;
    return outcome(failed, registers);
}

DosError dos_duplicate(DosHandle handle, DosHandle& copy) {
    Registers registers;
    registers.ax = function(0x45);
    registers.bx = handle;
    const bool failed = call_dos(registers);
    copy = registers.ax;
    return outcome(failed, registers);
}

DosError dos_force_duplicate(DosHandle handle, DosHandle target) {
    Registers registers;
    registers.ax = function(0x46);
    registers.bx = handle;
    registers.cx = target;
    const bool failed = call_dos(registers);
    return outcome(failed, registers);
}

DosError dos_allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
    Registers registers;
    registers.ax = function(0x48);
    registers.bx = paragraphs;
    const bool failed = call_dos(registers);
    segment = failed ? 0 : registers.ax;
    largest = failed ? registers.bx : paragraphs;
    return outcome(failed, registers);
}

// AH=49h and AH=4Ah take the block in ES, which clang's code never changes from our segment;
// it is pointed at the block for the call alone.
static bool call_dos_on_block(Registers& registers, uint16_t segment) {
    bool carry = false;
    uint16_t ax = registers.ax, bx = registers.bx;
    asm volatile("pushw %%es\n\t"
                 "movw %[segment], %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es"
                 : "=@ccc"(carry), "+a"(ax), "+b"(bx)
                 : [segment] "m"(segment)
                 : "memory");
    registers.ax = ax;
    registers.bx = bx;
    return carry;
}

DosError dos_free(uint16_t segment) {
    Registers registers;
    registers.ax = function(0x49);
    const bool failed = call_dos_on_block(registers, segment);
    return outcome(failed, registers);
}

DosError dos_resize_program_block(uint16_t paragraphs) {
    Registers registers;
    registers.ax = function(0x4A);
    registers.bx = paragraphs;
    const bool failed = call_dos_on_block(registers, program_prefix_segment());
    return outcome(failed, registers);
}

uint16_t program_prefix_segment() {
    Registers registers;
    registers.ax = function(0x62);
    call_dos(registers);
    return registers.bx;
}

DosError dos_set_drive(uint8_t drive) {
    Registers registers;
    registers.ax = function(0x0E);
    registers.dx = drive;
    call_dos(registers);
    // AH=0Eh never sets the carry flag; a drive that did not become current shows in AH=19h.
    Registers check;
    check.ax = function(0x19);
    call_dos(check);
    return (check.ax & 0xFF) == drive ? DosError::None : DosError::InvalidDrive;
}

ChildEnd dos_child_end() {
    Registers registers;
    registers.ax = function(0x4D);
    call_dos(registers);
    return {static_cast<uint8_t>(registers.ax & 0xFF), static_cast<uint8_t>(registers.ax >> 8)};
}

uint16_t own_segment() {
    uint16_t segment = 0;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

void dos_exit_with(uint8_t status) {
    run_program_end_hook();
    Registers registers;
    registers.ax = function(0x4C, status);
    call_dos(registers);
    __builtin_unreachable();
}

void dos_exit(ExitStatus status) {
    dos_exit_with(static_cast<uint8_t>(status));
}
