// The MS-DOS system calls the tool makes, over int 21h: files, handles, memory, programs and
// the end of the program. Every call returns the DOS error code it met (DosError::None when it
// succeeded) and never stops the program; the caller reports. Paths are ended by a zero byte and
// lie, as every buffer passed here, in the program's own segment unless a FarAddress says
// otherwise.
#pragma once

#include "platform/dos/far_memory.h"
#include "platform/exit_status.h"

#include <stdint.h>

// The codes DOS returns in AX with the carry flag set, as far as the tool tells them apart.
enum class DosError : uint16_t {
    None = 0,
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    ArenaTrashed = 7,
    NotEnoughMemory = 8,
    InvalidBlock = 9,
    BadEnvironment = 10,
    BadFormat = 11,
    InvalidAccess = 12,
    InvalidDrive = 15,
    CurrentFolder = 16,
    NotSameDevice = 17,
    NoMoreFiles = 18,
    WriteProtected = 19,
    NotReady = 21,
    WriteFault = 29,
    ReadFault = 30,
    GeneralFailure = 31,
    SharingViolation = 32,
    LockViolation = 33,
    DiskFull = 39,
    FileExists = 80,
    CannotMake = 82,
    // A call that met a critical error the operator answered with Fail (or Abort, made a Fail).
    FailedOnCriticalError = 83,
};

using DosHandle = uint16_t;

constexpr DosHandle standard_input = 0;
constexpr DosHandle standard_output = 1;
constexpr DosHandle standard_error = 2;

enum class OpenAccess : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

// What other openers of the file may do meanwhile, where SHARE (or DOSBox) keeps to it.
enum class OpenSharing : uint8_t {
    Compatible = 0x00,
    DenyAll = 0x10,
    DenyWrite = 0x20,
    DenyRead = 0x30,
    DenyNone = 0x40,
};

enum class SeekOrigin : uint8_t { Start = 0, Current = 1, End = 2 };

[[nodiscard]] DosError dos_open(const char* path, OpenAccess access, OpenSharing sharing,
                                DosHandle& handle);
// A new file, truncating one of that name: for files of the tool's own only.
[[nodiscard]] DosError dos_create(const char* path, DosHandle& handle);
// A new file that must not exist yet (AH=5Bh): DosError::FileExists where it does.
[[nodiscard]] DosError dos_create_new(const char* path, DosHandle& handle);
[[nodiscard]] DosError dos_read(DosHandle handle, void* data, uint16_t size, uint16_t& got);
[[nodiscard]] DosError dos_read_far(DosHandle handle, FarAddress data, uint16_t size,
                                    uint16_t& got);
[[nodiscard]] DosError dos_write(DosHandle handle, const void* data, uint16_t size,
                                 uint16_t& written);
[[nodiscard]] DosError dos_write_far(DosHandle handle, FarAddress data, uint16_t size,
                                     uint16_t& written);
[[nodiscard]] DosError dos_seek(DosHandle handle, int32_t distance, SeekOrigin origin,
                                uint32_t& position);
// The file's size, found by seeking to its end; the position is put back.
[[nodiscard]] DosError dos_file_size(DosHandle handle, uint32_t& size);
[[nodiscard]] DosError dos_close(DosHandle handle);
// Writes what DOS holds of the file to the disk (AH=68h, DOS 3.3 and later).
[[nodiscard]] DosError dos_commit(DosHandle handle);
// The date and time DOS keeps of an open file (AX=5700h), as one number: the date word above
// the time word, so that a later stamp is a larger number.
[[nodiscard]] DosError dos_file_stamp(DosHandle handle, uint32_t& stamp);
// DOS's rename fails where the new name exists: it never replaces a file.
[[nodiscard]] DosError dos_rename(const char* from, const char* to);
[[nodiscard]] DosError dos_delete(const char* path);

// The attribute bits of a name (read-only 01h, hidden 02h, system 04h, folder 10h, archive 20h).
constexpr uint16_t read_only_attribute = 0x01;
constexpr uint16_t folder_attribute = 0x10;
[[nodiscard]] DosError dos_get_attributes(const char* path, uint16_t& attributes);
// Removes a file whatever its attributes: DOS removes no read-only file, so they are cleared
// first (AX=4301h). Only for a file the program knows to be its own.
[[nodiscard]] DosError dos_delete_whatever_attributes(const char* path);

// What DOS knows of the handle (AX=4400h): bit 7 set for a device rather than a file, and
// then bit 0 for the console's input, bit 1 for its output, bit 2 for NUL.
constexpr uint16_t device_bit = 0x80;
constexpr uint16_t console_output_bit = 0x02;
[[nodiscard]] DosError dos_device_information(DosHandle handle, uint16_t& information);

// A second handle to the same file (AH=45h), and a handle made to be a copy of another (AH=46h).
[[nodiscard]] DosError dos_duplicate(DosHandle handle, DosHandle& copy);
[[nodiscard]] DosError dos_force_duplicate(DosHandle handle, DosHandle target);

// Memory blocks of DOS, counted in paragraphs of 16 bytes. Where a block cannot be given,
// `largest` says how many paragraphs could.
[[nodiscard]] DosError dos_allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
[[nodiscard]] DosError dos_free(uint16_t segment);
// The program's own block, which starts at its PSP, cut or grown to `paragraphs`.
[[nodiscard]] DosError dos_resize_program_block(uint16_t paragraphs);

// DOS's date and time (AH=2Ah, AH=2Ch), the local time of the machine.
struct DosClock {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};
DosClock dos_clock();

// The current drive (0 = A:) and folder.
[[nodiscard]] DosError dos_set_drive(uint8_t drive);
[[nodiscard]] DosError dos_change_folder(const char* path);

// What EXEC (AX=4B00h) gives the program it starts: its environment's segment (0: a copy of
// ours) and its command tail (a count byte, the text and CR), both in our segment; the two file
// control blocks are left empty.
struct ExecParameters {
    uint16_t environment_segment;
    const unsigned char* command_tail;
};
[[nodiscard]] DosError dos_execute(const char* program, const ExecParameters& parameters);

// How the last program started by dos_execute ended (AH=4Dh): its exit status, and 0 for a
// normal end (1 Ctrl-C, 2 a critical error, 3 resident).
struct ChildEnd {
    uint8_t status;
    uint8_t how;
};
ChildEnd dos_child_end();

// The segment of the code, data and stack that run now: the PSP's in the program's first part,
// a later one in each of its later parts.
uint16_t own_segment();

// The segment of the program's PSP (AH=62h), where its block of memory starts.
uint16_t program_prefix_segment();

// What must be handed back before the program ends however it ends (memory that DOS does not
// free with the program, such as an XMS block): called once, before AH=4Ch.
using ProgramEndHook = void (*)();
void set_program_end_hook(ProgramEndHook hook);
// Calls the hook, once, where DOS itself ends the program (an Abort that allows no Fail).
void run_program_end_hook();

[[noreturn]] void dos_exit(ExitStatus status);
// For the launcher, which passes on statuses that are not the tool's.
[[noreturn]] void dos_exit_with(uint8_t status);
