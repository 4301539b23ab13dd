// Extended memory through an XMS driver (HIMEM.SYS, or DOSBox's own): found with int 2Fh
// AX=4300h and 4310h, then called at its entry point. Every call returns the driver's error
// code (XmsError::None when it succeeded).
#pragma once

#include "platform/dos/far_memory.h"

#include <stdint.h>

enum class XmsError : uint8_t {
    None = 0,
    NotImplemented = 0x80,
    NoDriver = 0x8E,
    NoMemory = 0xA0,
    NoHandles = 0xA1,
    InvalidHandle = 0xA2,
    InvalidLength = 0xA7,
    InvalidOverlap = 0xA8,
};

struct XmsDriver {
    uint16_t offset = 0;
    uint16_t segment = 0;
};

// Whether a driver is installed; where one is, `driver` is its entry point.
bool find_xms(XmsDriver& driver);

// The version of the XMS the driver offers (300h: 3.00).
uint16_t xms_version(const XmsDriver& driver);

// The largest free block and all that is free, in KiB.
XmsError xms_free_memory(const XmsDriver& driver, uint16_t& largest, uint16_t& total);

XmsError xms_allocate(const XmsDriver& driver, uint16_t kilobytes, uint16_t& handle);
XmsError xms_release(const XmsDriver& driver, uint16_t handle);

// One end of a move: a block of extended memory and an offset into it, or (handle 0)
// conventional memory at a segment and offset.
struct XmsPlace {
    uint16_t handle;
    uint32_t offset;
};

XmsPlace conventional_place(FarAddress address);

// Copies `length` bytes, an even number, from one place to the other.
XmsError xms_move(const XmsDriver& driver, uint32_t length, XmsPlace from, XmsPlace to);
