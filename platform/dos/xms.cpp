// The XMS calls: AH holds the function, the driver answers AX = 1 for success and BL the error
// otherwise. The entry point is called far, with a 16-bit return address as the driver expects.
#include "platform/dos/xms.h"

#include "platform/dos/dos_calls.h"

namespace {
// Every request fills an XmsRegisters, passes through call_driver and is read back from the same
// struct, with the function number in AH. The driver's address comes from find_xms, which must
// have returned true before the other calls are made. The structs that the far call and the driver
// read from memory are packed, since their byte layout is fixed from outside.
struct [[gnu::packed]] EntryPoint {
    uint16_t offset;
    uint16_t segment;
};

struct [[gnu::packed]] MoveBlock {
    uint32_t length;
    uint16_t source_handle;
    uint32_t source_offset;
    uint16_t target_handle;
    uint32_t target_offset;
};

struct XmsRegisters {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t dx = 0;
    uint16_t si = 0;
};
} // namespace

// AX, BX and DX go in and come back changed, while SI is input only. The memory clobber makes the
// compiler store the entry point, and any block SI points to, before the call.
static void call_driver(const XmsDriver& driver, XmsRegisters& registers) {
    const EntryPoint entry = {driver.offset, driver.segment};
    uint16_t ax = registers.ax, bx = registers.bx, dx = registers.dx;
    asm volatile("lcallw *%[entry]"
                 : "+a"(ax), "+b"(bx), "+d"(dx)
                 : [entry] "m"(entry), "S"(registers.si)
                 : "memory", "cc");
    registers.ax = ax;
    registers.bx = bx;
    registers.dx = dx;
}

// BH is masked off because the error is in BL alone: AX = 0 with BL = A0h gives NoMemory.
static XmsError outcome(const XmsRegisters& registers) {
    return registers.ax == 1 ? XmsError::None : static_cast<XmsError>(registers.bx & 0xFF);
}

bool find_xms(XmsDriver& driver) {
    uint16_t ax = 0x4300;
    asm volatile("int $0x2f" : "+a"(ax) : : "memory", "cc");
    // AL = 80h is the answer of an installed driver; otherwise `driver` keeps its old value.
    if ((ax & 0xFF) != 0x80)
        return false;
    ax = 0x4310;
    uint16_t bx = 0;
    uint16_t segment = 0;
    // The entry segment comes back in ES, which the compiler expects unchanged, so it is saved and
    // restored around the call.
    asm volatile("pushw %%es\n\t"
                 "int $0x2f\n\t"
                 "movw %%es, %[segment]\n\t"
                 "popw %%es"
                 : "+a"(ax), "=b"(bx), [segment] "=r"(segment)
                 :
                 : "memory", "cc");
    driver = {bx, segment};
    return true;
}

uint16_t xms_version(const XmsDriver& driver) {
    XmsRegisters registers;
    // The registers start at zero, and AH = 0 is the version request.
    call_driver(driver, registers);
    return registers.ax;
}

XmsError xms_free_memory(const XmsDriver& driver, uint16_t& largest, uint16_t& total) {
    XmsRegisters registers;
    registers.ax = 0x0800;
    call_driver(driver, registers);
    largest = registers.ax;
    total = registers.dx;
    // This one call reports success by a nonzero size, and an error in BL with AX = 0.
    return registers.ax != 0 ? XmsError::None : static_cast<XmsError>(registers.bx & 0xFF);
}

XmsError xms_allocate(const XmsDriver& driver, uint16_t kilobytes, uint16_t& handle) {
    XmsRegisters registers;
    registers.ax = 0x0900;
    registers.dx = kilobytes;
    call_driver(driver, registers);
    // Copied even after a refusal, so the handle counts only with XmsError::None.
    handle = registers.dx;
    return outcome(registers);
}

XmsError xms_release(const XmsDriver& driver, uint16_t handle) {
    XmsRegisters registers;
    registers.ax = 0x0A00;
    registers.dx = handle;
    call_driver(driver, registers);
    return outcome(registers);
}

XmsPlace conventional_place(FarAddress address) {
    // A segment and offset pair, not a linear address: 1234h:0010h becomes 12340010h, which
    // check_place splits again.
    return {0, (static_cast<uint32_t>(address.segment) << 16) | address.offset};
}

// Conventional memory is held to the window of its segment, as every far access is.
static void check_place(XmsPlace place, uint32_t length) {
    if (place.handle == 0)
        check_far_window({static_cast<uint16_t>(place.offset >> 16),
                          static_cast<uint16_t>(place.offset & 0xFFFF)},
                         length);
}

XmsError xms_move(const XmsDriver& driver, uint32_t length, XmsPlace from, XmsPlace to) {
    check_place(from, length);
    check_place(to, length);
    const MoveBlock block = {length, from.handle, from.offset, to.handle, to.offset};
    XmsRegisters registers;
    registers.ax = 0x0B00;
    // The driver reads the block at DS:SI; a near offset is enough because stack and data share
    // one segment.
    registers.si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&block));
    call_driver(driver, registers);
    return outcome(registers);
}
