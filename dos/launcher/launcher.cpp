// The tests' launcher, run inside DOSBox: reads a job file of many runs and, for each, starts the
// program with an exact command tail and environment in a working folder, with its standard
// output and standard error in files of their own, and writes how it ended to a status file.
// DOSBox's shell can do neither the exact words nor the separate standard error.
//
// The job file is lines of a letter, a blank and a value:
//   S path      the status file (first): one line "number status how" for each run
//   J number    a new run
//   P path      the program
//   D folder    the working folder, with its drive (W:\ or W:\SUB)
//   T tail      the command tail exactly, up to 126 bytes (blanks included)
//   E NAME=val  one string of the environment (as many as needed; none: an empty one)
//   O path      where standard output goes
//   R path      where standard error goes
//   M number    the most paragraphs of conventional memory left free for it in one block (a
//               block of the launcher's holds the rest of the largest meanwhile), as where
//               resident programs took the rest
//   X           runs it
#include "dos/runtime.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/program_context.h"

namespace {
// The job file, read a piece at a time.
struct JobReader {
    DosHandle file = 0;
    uint16_t filled = 0;
    uint16_t at = 0;
    char bytes[4096];
};

struct Job {
    char number[16] = {};
    char program[128] = {};
    char folder[128] = {};
    char output[128] = {};
    char error[128] = {};
    unsigned char tail[128] = {};
    uint16_t environment_size = 0;
    // 0: memory as DOS has it.
    uint16_t free_paragraphs = 0;
};
} // namespace

// An environment must start a paragraph: EXEC takes its segment.
alignas(16) static char environment[8192];
static JobReader reader;
static Job job;
static char status_path[128];

static void write_status(const char* text, uint16_t length);

// The launcher's own trouble goes to the status file too, where the runner reads it: its console
// is DOSBox's window, which nobody sees.
[[noreturn]] static void stop(const char* text, DosError error = DosError::None) {
    static bool stopping = false;
    char line[160] = "stopped: ";
    ConsoleBuffer report = {standard_error, line, sizeof line - 2};
    report.filled = static_cast<uint16_t>(text_length(line));
    put_text(report, text);
    if (error != DosError::None) {
        put_text(report, ": error ");
        put_number(report, static_cast<uint32_t>(error));
    }
    put_text(report, "\n");
    const uint16_t length = report.filled;
    flush_console(report);
    if (status_path[0] != '\0' && !stopping) {
        stopping = true;
        write_status(line, length);
    }
    dos_exit(ExitStatus::Failure);
}

// The next line without its line end, in `line`; false at the end of the file.
static bool read_line(char* line, uint16_t room, uint16_t& length) {
    length = 0;
    for (;;) {
        if (reader.at == reader.filled) {
            reader.at = 0;
            if (dos_read(reader.file, reader.bytes, sizeof reader.bytes, reader.filled) !=
                DosError::None)
                stop("cannot read the job file");
            if (reader.filled == 0 && length == 0)
                return false;
            if (reader.filled == 0)
                break;
        }
        const char letter = reader.bytes[reader.at++];
        if (letter == '\n')
            break;
        if (length + 1 < room)
            line[length++] = letter;
    }
    if (length > 0 && line[length - 1] == '\r')
        --length;
    line[length] = '\0';
    return true;
}

static void copy_value(char* target, size_t room, const char* value, uint16_t length) {
    if (length >= room)
        stop("a value in the job file is too long");
    memcpy(target, value, length);
    target[length] = '\0';
}

static void add_environment(const char* value, uint16_t length) {
    if (job.environment_size + length + 2u > sizeof environment)
        stop("the environment of a job is too long");
    memcpy(environment + job.environment_size, value, length);
    job.environment_size = static_cast<uint16_t>(job.environment_size + length);
    environment[job.environment_size++] = '\0';
}

static void set_tail(const char* value, uint16_t length) {
    if (length > 126)
        stop("a command tail is longer than 126 bytes");
    job.tail[0] = static_cast<unsigned char>(length);
    memcpy(job.tail + 1, value, length);
    job.tail[length + 1] = '\r';
}

static DosHandle open_output(const char* path) {
    DosHandle handle = 0;
    if (const DosError error = dos_create(path, handle); error != DosError::None)
        stop("cannot create an output file", error);
    return handle;
}

static void point_handle(DosHandle target, const char* path) {
    const DosHandle file = open_output(path);
    if (const DosError error = dos_force_duplicate(file, target); error != DosError::None)
        stop("cannot point a standard handle at a file", error);
    (void)dos_close(file);
}

// Each line is written through a handle of its own, closed after it: DOSBox sends a file's bytes
// to the host's file only when it is closed, and a session killed in a later run must still
// tell how this one ended.
static void write_status(const char* text, uint16_t length) {
    DosHandle file = 0;
    uint32_t end = 0;
    uint16_t written = 0;
    if (dos_open(status_path, OpenAccess::Write, OpenSharing::DenyNone, file) != DosError::None ||
        dos_seek(file, 0, SeekOrigin::End, end) != DosError::None ||
        dos_write(file, text, length, written) != DosError::None || written != length ||
        dos_close(file) != DosError::None)
        stop("cannot write the status file");
}

// "number status how", or "number exec error" where DOS could not start the program.
static void record_end(DosError error) {
    char line[64];
    ConsoleBuffer status = {standard_output, line, sizeof line};
    put_bytes(status, job.number, text_length(job.number));
    if (error != DosError::None) {
        put_text(status, " exec ");
        put_number(status, static_cast<uint32_t>(error));
    } else {
        const ChildEnd end = dos_child_end();
        put_text(status, " ");
        put_number(status, end.status);
        put_text(status, " ");
        put_number(status, end.how);
    }
    put_text(status, "\n");
    write_status(status.bytes, status.filled);
}

static void enter_folder(const char* folder) {
    if (folder[0] == '\0')
        return;
    const auto drive = static_cast<uint8_t>((folder[0] | 0x20) - 'a');
    if (dos_set_drive(drive) != DosError::None || dos_change_folder(folder) != DosError::None)
        stop("cannot enter the working folder");
}

static uint16_t read_paragraphs(const char* value, uint16_t length) {
    uint32_t number = 0;
    for (uint16_t at = 0; at != length; ++at) {
        if (value[at] < '0' || value[at] > '9' || number > 0xFFFF)
            stop("a count of paragraphs in the job file is not a number");
        number = number * 10 + static_cast<uint32_t>(value[at] - '0');
    }
    if (number == 0 || number > 0xFFFF)
        stop("a count of paragraphs in the job file is out of range");
    return static_cast<uint16_t>(number);
}

// A block of the launcher's that leaves the job's paragraphs free after it in the largest free
// block, which is where EXEC puts the program; 0 where nothing needs holding. Its own arena
// header takes one paragraph.
static uint16_t hold_memory() {
    if (job.free_paragraphs == 0)
        return 0;
    uint16_t segment = 0;
    uint16_t largest = 0;
    (void)dos_allocate(0xFFFF, segment, largest);
    if (largest <= job.free_paragraphs + 1u)
        return 0;
    const auto held = static_cast<uint16_t>(largest - job.free_paragraphs - 1);
    if (const DosError error = dos_allocate(held, segment, largest); error != DosError::None)
        stop("cannot hold memory for a job", error);
    return segment;
}

// Runs the job read so far, with handles 1 and 2 pointed at its files meanwhile.
static void run_job(DosHandle saved_output, DosHandle saved_error) {
    environment[job.environment_size] = '\0';
    environment[job.environment_size + 1] = '\0';
    enter_folder(job.folder);
    point_handle(standard_output, job.output);
    point_handle(standard_error, job.error);
    const uint16_t segment =
        static_cast<uint16_t>(own_segment() + reinterpret_cast<uintptr_t>(environment) / 16);
    const uint16_t held = hold_memory();
    const DosError error = dos_execute(job.program, {segment, job.tail});
    if (held != 0)
        (void)dos_free(held);
    (void)dos_force_duplicate(saved_output, standard_output);
    (void)dos_force_duplicate(saved_error, standard_error);
    record_end(error);
    job = Job{};
    set_tail("", 0);
}

static void open_status(const char* value, uint16_t length) {
    copy_value(status_path, sizeof status_path, value, length);
    DosHandle file = 0;
    if (const DosError error = dos_create(status_path, file); error != DosError::None)
        stop("cannot create the status file", error);
    (void)dos_close(file);
}

static void take_line(const char* line, uint16_t length, DosHandle saved_output,
                      DosHandle saved_error) {
    if (length == 0)
        return;
    const char* value = length >= 2 ? line + 2 : line + length;
    const auto size = static_cast<uint16_t>(length >= 2 ? length - 2 : 0);
    switch (line[0]) {
    case 'S':
        return open_status(value, size);
    case 'J':
        return copy_value(job.number, sizeof job.number, value, size);
    case 'P':
        return copy_value(job.program, sizeof job.program, value, size);
    case 'D':
        return copy_value(job.folder, sizeof job.folder, value, size);
    case 'O':
        return copy_value(job.output, sizeof job.output, value, size);
    case 'R':
        return copy_value(job.error, sizeof job.error, value, size);
    case 'T':
        return set_tail(value, size);
    case 'E':
        return add_environment(value, size);
    case 'M':
        job.free_paragraphs = read_paragraphs(value, size);
        return;
    case 'X':
        return run_job(saved_output, saved_error);
    default:
        stop("the job file has a line this launcher does not know");
    }
}

int dos_main() {
    CommandWords words;
    read_command_words(words);
    if (words.count != 1)
        stop("usage: LAUNCH jobfile");
    if (const DosError error =
            dos_open(words.words[0], OpenAccess::Read, OpenSharing::DenyWrite, reader.file);
        error != DosError::None)
        stop("cannot open the job file", error);
    DosHandle saved_output = 0;
    DosHandle saved_error = 0;
    if (dos_duplicate(standard_output, saved_output) != DosError::None ||
        dos_duplicate(standard_error, saved_error) != DosError::None)
        stop("cannot keep the standard handles");
    set_tail("", 0);
    char line[200];
    uint16_t length = 0;
    while (read_line(line, sizeof line, length))
        take_line(line, length, saved_output, saved_error);
    write_status("done\r\n", 6);
    return static_cast<int>(ExitStatus::Success);
}
