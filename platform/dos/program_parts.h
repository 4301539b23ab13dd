// A program of several parts: each part is a 64 KiB program of its own (code, data and stack in
// one segment), laid in the next 64 KiB above the one before it, so that together they hold
// more code than one segment can. The first part is entered by DOS; it hands the run to another
// before the run has made any DOS call, and that part starts as DOS would start it, with a few
// bytes of the first part's beside its copy of the PSP.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The most bytes a part can be handed: they lie where the PSP holds DOS's two default FCBs,
// which no part reads.
constexpr uint16_t handed_room = 36;

// The part running now: 0 for the first.
uint8_t current_part();

// Goes on in `part`, which starts from its own entry with the PSP's command tail and
// environment, as the first part did, and with the `size` bytes of `handed` for it to read
// with read_handed; where `part` is the one running, hands the later parts' memory back to DOS
// and returns.
void enter_part(uint8_t part, const void* handed, uint16_t size);

// In a part entered by another, the bytes that part handed it.
void read_handed(void* target, uint16_t size);
