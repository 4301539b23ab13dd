// Ctrl-C (int 23h) and DOS's critical errors (int 24h) as a run meets them. DOS would end the
// run itself on a Ctrl-C or an "Abort", without the program's end hook, so that an XMS block
// stayed taken until the machine restarts: the run takes both interrupts and ends through its
// own end instead. DOS puts both vectors back from the PSP when the program ends, however it
// ends, so nothing is put back here.
#pragma once

#include <stdint.h>

// Points int 23h and int 24h at the run's own handlers, the critical error's passing on to the
// one DOS had, so that the operator still sees "Abort, Retry, Fail?". A Ctrl-C then ends the
// run with the failure status, and an Abort (or an Ignore) is answered as a Fail where DOS
// allows one, so that the call fails with an error the run reports.
void take_break_handlers();

// A Ctrl-C from here until end_break_hold is held, so that no sequence of renames of a commit
// stops halfway; end_break_hold then ends the run. From there on the change stands, and a
// Ctrl-C ends the run with the success status.
void hold_breaks();
void end_break_hold();

// For the tests' fault injector: a Ctrl-C as DOS raises it, and a critical error that the
// operator answers with Abort (DOS's answers: 0 ignore, 1 retry, 2 abort, 3 fail), where
// `allowed` tells the answers DOS allows as int 24h's AH does. Tells the answer given to DOS.
void raise_break();
uint8_t raise_aborted_critical_error(uint8_t allowed);

// int 24h's AH: which answers DOS allows besides Abort.
constexpr uint8_t fail_allowed = 0x08;
constexpr uint8_t retry_allowed = 0x10;
constexpr uint8_t ignore_allowed = 0x20;
constexpr uint8_t answer_fail = 3;
