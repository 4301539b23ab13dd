// The DOS benchmark's floor, FLOOR.EXE: the least a safe change of the area file must do. It
// reads RA's MESSAGES.RA in pieces of 32 KiB and writes a copy of it beside it, MESSAGES.ZFL, in
// pieces of 32 KiB, commits the copy to the disk (AH=68h), closes both and removes the copy, so
// that every round starts from the same folder. Its start-up is part of the floor, as a change's
// is part of the change's time.
#include "dos/runtime.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/program_context.h"

namespace {
constexpr uint16_t piece_size = 32768;
constexpr size_t path_room = 160;
} // namespace

static char piece[piece_size];
static char area_path[path_room];
static char copy_path[path_room];

// The step that failed and DOS's code, on standard error; the failure status.
[[noreturn]] static void stop(const char* step, DosError error = DosError::None) {
    put_text(console_error, "FLOOR: ");
    put_text(console_error, step);
    if (error != DosError::None) {
        put_text(console_error, ": error ");
        put_number(console_error, static_cast<uint32_t>(error));
    }
    put_text(console_error, "\n");
    flush_console(console_error);
    dos_exit(ExitStatus::Failure);
}

// RA's folder and `name`: R:, R:\ and R:\HOST all take it.
static void in_system_folder(const char* name, char* path) {
    if (find_environment("RA", path, path_room - 16) != Lookup::Found || path[0] == '\0')
        stop("RA names no folder");
    size_t length = text_length(path);
    if (path[length - 1] != '\\' && path[length - 1] != ':')
        path[length++] = '\\';
    memcpy(path + length, name, text_length(name) + 1);
}

static void copy_pieces(DosHandle area, DosHandle copy) {
    for (;;) {
        uint16_t got = 0;
        if (const DosError error = dos_read(area, piece, piece_size, got); error != DosError::None)
            stop("cannot read the area file", error);
        if (got == 0)
            return;
        uint16_t written = 0;
        if (const DosError error = dos_write(copy, piece, got, written); error != DosError::None)
            stop("cannot write the copy", error);
        if (written != got)
            stop("the disk is full");
    }
}

int dos_main() {
    in_system_folder("MESSAGES.RA", area_path);
    in_system_folder("MESSAGES.ZFL", copy_path);
    DosHandle area = 0;
    if (const DosError error = dos_open(area_path, OpenAccess::Read, OpenSharing::DenyWrite, area);
        error != DosError::None)
        stop("cannot open the area file", error);
    DosHandle copy = 0;
    if (const DosError error = dos_create(copy_path, copy); error != DosError::None)
        stop("cannot create the copy", error);
    copy_pieces(area, copy);
    if (const DosError error = dos_commit(copy); error != DosError::None)
        stop("cannot commit the copy", error);
    if (const DosError error = dos_close(copy); error != DosError::None)
        stop("cannot close the copy", error);
    if (const DosError error = dos_close(area); error != DosError::None)
        stop("cannot close the area file", error);
    if (const DosError error = dos_delete(copy_path); error != DosError::None)
        stop("cannot remove the copy", error);
    return static_cast<int>(ExitStatus::Success);
}
