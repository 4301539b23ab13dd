// A program of several parts: each part is a 64 KiB program of its own (code, data and stack in
// one segment), laid in the next 64 KiB above the one before it, so that together they hold
// more code than one segment can. The first part is entered by DOS; it hands the run to another
// before the run has made any DOS call, and that part starts as DOS would start it.
#pragma once

#include <stdint.h>

// The part running now: 0 for the first.
uint8_t current_part();

// Goes on in `part`, which starts from its own entry with the PSP's command tail and
// environment, as the first part did; where `part` is the one running, hands the later parts'
// memory back to DOS and returns.
void enter_part(uint8_t part);
