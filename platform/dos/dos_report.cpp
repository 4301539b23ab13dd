// The DOS build's reports, and the words for DOS's error codes.
#include "platform/dos/dos_report.h"

#include "platform/dos/console.h"

namespace {
struct ErrorText {
    DosError error;
    const char* text;
};
} // namespace

// The order of the rows is free, since the lookup compares the codes one by one and takes the
// first match; a code listed twice would show only its earlier text.
static constexpr ErrorText error_texts[] = {
    {DosError::InvalidFunction, "Invalid function"},
    {DosError::FileNotFound, "File not found"},
    {DosError::PathNotFound, "Path not found"},
    {DosError::TooManyOpenFiles, "Too many open files"},
    {DosError::AccessDenied, "Access denied"},
    {DosError::InvalidHandle, "Invalid handle"},
    {DosError::ArenaTrashed, "Memory control blocks destroyed"},
    {DosError::NotEnoughMemory, "Insufficient memory"},
    {DosError::InvalidBlock, "Invalid memory block address"},
    {DosError::BadEnvironment, "Invalid environment"},
    {DosError::BadFormat, "Invalid format"},
    {DosError::InvalidAccess, "Invalid access code"},
    {DosError::InvalidDrive, "Invalid drive"},
    {DosError::CurrentFolder, "Attempt to remove the current directory"},
    {DosError::NotSameDevice, "Not same device"},
    {DosError::NoMoreFiles, "No more files"},
    {DosError::WriteProtected, "Write protect error"},
    {DosError::NotReady, "Drive not ready"},
    {DosError::WriteFault, "Write fault"},
    {DosError::ReadFault, "Read fault"},
    {DosError::GeneralFailure, "General failure"},
    {DosError::SharingViolation, "Sharing violation"},
    {DosError::LockViolation, "Lock violation"},
    {DosError::DiskFull, "Disk full"},
    {DosError::FileExists, "File exists"},
    {DosError::CannotMake, "Cannot make directory entry"},
    {DosError::FailedOnCriticalError, "Failed at DOS's critical error prompt"},
};

// Callers may cast whatever DOS left in AX to DosError, as dos_execute does, so a code outside the
// table can arrive here.
const char* dos_error_text(DosError error) {
    for (const ErrorText& known : error_texts) {
        if (known.error == error)
            return known.text;
    }
    // Never null, so fail can print the result unchecked; DosError::None has no row and ends here
    // too.
    return "Unknown error";
}

// The one way out for every report: dos_exit comes last, after both consoles are flushed, so that
// text still held in them is not lost with the program.
[[noreturn]] static void stop_with_failure() {
    flush_console(console_output);
    flush_console(console_error);
    dos_exit(ExitStatus::Failure);
}

void refuse(const char* text) {
    put_text(console_error, "Zelmor: ");
    put_text(console_error, text);
    put_text(console_error, "\n");
    stop_with_failure();
}

// With FileNotFound and a note, "Step" gives "Step: File not found", then the note on a line of
// its own; only the note carries the "Zelmor: " prefix.
void fail(const char* text, DosError cause, const char* note) {
    put_text(console_error, text);
    put_text(console_error, ": ");
    put_text(console_error, dos_error_text(cause));
    put_text(console_error, "\n");
    if (note != nullptr) {
        put_text(console_error, "Zelmor: ");
        put_text(console_error, note);
        put_text(console_error, "\n");
    }
    stop_with_failure();
}

// Four digits, leading zeros kept, highest first: 0A3Fh is shifted by 12, 8, 4 and 0 and gives 0,
// A, 3, F. The shift must stay signed, for the loop ends when it falls to -4.
static void put_hex(uint16_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        put_bytes(console_error, &digits[(value >> shift) & 0x0F], 1);
}

// check_far_window calls this before the access is made: 4 bytes at offset FFFEh would end at
// 10002h, past 10000h. As it never returns, the helper that asked for the check goes no further.
void report_broken_window(FarAddress address, uint32_t size) {
    put_text(console_error, "Zelmor: internal error: an access of ");
    put_number(console_error, size);
    put_text(console_error, " bytes at ");
    put_hex(address.segment);
    put_text(console_error, ":");
    put_hex(address.offset);
    put_text(console_error, " passes the end of its segment\n");
    stop_with_failure();
}
