// The tests' fault injector: with ZELMOR_FAULT=n in the environment, the n-th file call of the
// run (open, create, read, write, seek, close, commit, rename, delete, attributes, date and
// time) fails as if DOS had met a general failure; with ZELMOR_FAULT=nE the program ends there
// instead, with status 99 and its files left as they are, as a run cut off at that instant
// would; with ZELMOR_FAULT=nS it fails as a sharing violation, as where another program holds
// the file (DOSBox keeps to no sharing, so the tests cannot hold a file otherwise); with
// ZELMOR_FAULT=nW, where the n-th call opens a file, another program's write comes first (a
// byte more at the file's end), as DOS without SHARE lets one come while a run works; with
// ZELMOR_FAULT=nR (whatever n) every file is read-only for the whole run, as DOS keeps the
// attribute (DOSBox keeps none on a folder it mounts): a removal fails with Access denied
// unless the call just before it cleared the attributes; with ZELMOR_FAULT=nF (whatever n) DOS
// tells the area file (MESSAGES.RA, FILES.RA) read-only whenever its attributes are asked for,
// as an operator's ATTRIB +R leaves it, every call made as usual; with ZELMOR_FAULT=nC the operator
// presses Ctrl-C there (int 23h, raised as DOS raises it, before the call is made); with
// ZELMOR_FAULT=nA the call meets a critical error the operator answers with Abort (int 24h, the
// prompt's answer given in its place), and with nN the same where DOS allows no Fail (a run's
// Abort then ends it there with status 99, as DOS would, its files as they are). DOSBox raises
// neither interrupt for a run that no one types at. Without it no call is touched. The calls
// with which the first part reads a later one from ZELMOR.EXE are not counted: they come before
// any of the command's, and the part that runs counts from its own first call.
#pragma once

#include <stdint.h>

enum class InjectedFault {
    None,
    Fail,
    End,
    Share,
    WriteBefore,
    ReadOnly,
    Break,
    Abort,
    AbortWithoutFail
};

constexpr uint8_t ended_by_injector_status = 99;

// Counts the call `ax` (the DOS function in AH) and tells what to do with it.
InjectedFault injected_fault(uint16_t ax);

// The attributes told of `path` beside those DOS gave, in a call injected_fault counted.
uint16_t injected_attributes(const char* path);
