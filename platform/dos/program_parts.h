// A program of several parts: each part is a 64 KiB program of its own (code, data and stack in
// one segment), carried in the next 64 KiB above the one before it, so that together they hold
// more code than one segment can. DOS enters the first part; it hands the run to another before
// the run has made any file call, and that part is first moved down over the first, to the
// PSP's segment, so that a run holds one part's 64 KiB and DOS gets the rest back. It starts
// there as DOS would start it, with a few bytes of the first part's in its PSP.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The most bytes a part can be handed: they lie where the PSP holds DOS's two default FCBs,
// which no part reads.
constexpr uint16_t handed_room = 36;

// Called by the first part: goes on in `part`, moved to the PSP's segment, which starts from
// its own entry with the PSP's command tail and environment and with the `size` bytes of
// `handed` for it to read with read_handed; where `part` is the first itself (0), hands the
// later parts' memory back to DOS and returns.
void enter_part(uint8_t part, const void* handed, uint16_t size);

// In a part entered by the first, the bytes the first handed it.
void read_handed(void* target, uint16_t size);
