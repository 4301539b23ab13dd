// A program for the tests alone: it makes every call of the DOS platform layer in the folder its
// first word names and prints one line for each, what DOS answered, so that the tests can hold
// the layer to what DOS does. With the word WINDOW after the folder it makes a far access that
// crosses the end of its segment, which must stop the program; with HANG it never ends, as a
// program that hangs DOSBox would not.
#include "dos/runtime.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_report.h"
#include "platform/dos/program_context.h"
#include "platform/dos/xms.h"

// What the start-up must have done before dos_main: run the static constructors, and zero the
// data that has no value, which the previous program in the same memory may have left set.
namespace {
struct StartupWitness {
    uint32_t value;
    StartupWitness() : value(own_segment() != 0 ? 1 : 2) {}
};
} // namespace

static StartupWitness witness;
static unsigned char zero_data[4096];

static char path_a[160];
static char path_b[160];

static void line(const char* label, uint32_t value) {
    put_text(console_output, label);
    put_text(console_output, ": ");
    put_number(console_output, value);
    put_text(console_output, "\n");
}

static void text_line(const char* label, const char* value) {
    put_text(console_output, label);
    put_text(console_output, ": ");
    put_text(console_output, value);
    put_text(console_output, "\n");
}

static uint32_t code(DosError error) {
    return static_cast<uint32_t>(error);
}

static void in_folder(char* path, const char* folder, const char* name) {
    const size_t length = text_length(folder);
    memcpy(path, folder, length);
    path[length] = '\\';
    memcpy(path + length + 1, name, text_length(name) + 1);
}

// Create-new, write, commit, close, and create-new again over the same name.
static void check_creation() {
    DosHandle file = 0;
    line("create new", code(dos_create_new(path_a, file)));
    uint16_t written = 0;
    line("write", code(dos_write(file, "HELLO, DOS", 10, written)));
    line("written", written);
    line("commit", code(dos_commit(file)));
    line("close", code(dos_close(file)));
    DosHandle again = 0;
    line("create new over it", code(dos_create_new(path_a, again)));
    line("close a closed handle", code(dos_close(file)));
}

// Open, size, seek and read, and the attributes of the file and of its folder.
static void check_reading(const char* folder) {
    DosHandle file = 0;
    line("open", code(dos_open(path_a, OpenAccess::Read, OpenSharing::DenyWrite, file)));
    uint32_t size = 0;
    line("size", code(dos_file_size(file, size)));
    line("size is", size);
    uint32_t position = 0;
    line("seek", code(dos_seek(file, 7, SeekOrigin::Start, position)));
    line("position", position);
    char bytes[16] = {};
    uint16_t got = 0;
    line("read", code(dos_read(file, bytes, 15, got)));
    line("got", got);
    text_line("bytes", bytes);
    line("read at the end", code(dos_read(file, bytes, 15, got)));
    line("got at the end", got);
    line("write to a file open for reading", code(dos_write(file, "X", 1, got)));
    line("close", code(dos_close(file)));
    uint16_t attributes = 0;
    line("attributes", code(dos_get_attributes(path_a, attributes)));
    line("attributes are", attributes);
    line("folder attributes", code(dos_get_attributes(folder, attributes)));
    line("folder bit", attributes & folder_attribute);
}

// Rename, a rename onto an existing name, delete, and the errors of missing names.
static void check_names(const char* folder) {
    line("rename", code(dos_rename(path_a, path_b)));
    DosHandle file = 0;
    line("create new at the old name", code(dos_create_new(path_a, file)));
    line("close", code(dos_close(file)));
    line("rename onto an existing name", code(dos_rename(path_b, path_a)));
    line("delete", code(dos_delete(path_b)));
    line("delete again", code(dos_delete(path_b)));
    line("open a missing file",
         code(dos_open(path_b, OpenAccess::Read, OpenSharing::DenyNone, file)));
    char missing[160];
    in_folder(missing, folder, "NOTHERE\\A.TMP");
    line("open in a missing folder",
         code(dos_open(missing, OpenAccess::Read, OpenSharing::DenyNone, file)));
    line("delete the other", code(dos_delete(path_a)));
}

// A block of 64 KiB written and read through FS up to the last byte of its window.
static void check_far_memory() {
    uint16_t segment = 0;
    uint16_t largest = 0;
    line("allocate 64 KiB", code(dos_allocate(0x1000, segment, largest)));
    const char sample[] = "0123456789ABCDEF";
    far_copy_out({segment, 0xFFF0}, sample, 16);
    far_write_byte({segment, 0}, 'Z');
    char back[17] = {};
    far_copy_in(back, far_address(segment, 0xFFF0), 16);
    text_line("window end", back);
    line("first byte", far_read_byte({segment, 0}));
    uint16_t too_much = 0;
    line("allocate 1 MiB", code(dos_allocate(0xFFFF, too_much, largest)));
    line("largest is more than 256 KiB", largest > 0x4000);
    line("free", code(dos_free(segment)));
}

static void check_xms() {
    XmsDriver driver;
    if (!find_xms(driver))
        return line("xms", 0);
    line("xms", 1);
    line("xms version", xms_version(driver));
    uint16_t largest = 0;
    uint16_t total = 0;
    line("xms free", static_cast<uint32_t>(xms_free_memory(driver, largest, total)));
    line("xms largest is more than 1 MiB", largest > 1024);
    uint16_t handle = 0;
    line("xms allocate", static_cast<uint32_t>(xms_allocate(driver, 64, handle)));
    char out[32] = "extended memory, there and back";
    char back[32] = {};
    line("xms move in", static_cast<uint32_t>(xms_move(
                            driver, 32, conventional_place(near_as_far(out)), {handle, 40000})));
    line("xms move out", static_cast<uint32_t>(xms_move(driver, 32, {handle, 40000},
                                                        conventional_place(near_as_far(back)))));
    text_line("xms bytes", back);
    line("xms release", static_cast<uint32_t>(xms_release(driver, handle)));
}

static void check_startup() {
    line("constructed", witness.value);
    uint32_t set = 0;
    for (const unsigned char byte : zero_data)
        set += byte != 0;
    line("zero data set", set);
    // The division of 64 bits that the 386 lacks, from the run-time support.
    volatile uint64_t dividend = 1000000000007;
    volatile uint64_t divisor = 1000;
    line("64-bit quotient", static_cast<uint32_t>(dividend / divisor));
    line("64-bit remainder", static_cast<uint32_t>(dividend % divisor));
    volatile int64_t negative = -1000000000007;
    line("signed quotient is negative", negative / static_cast<int64_t>(divisor) == -1000000000);
    uint32_t stack = 0;
    asm("movl %%esp, %0" : "=r"(stack));
    line("stack in the segment's top 8 KiB", stack > 0xE000 && stack <= 0xFFFC);
}

static void check_context(const CommandWords& words) {
    char value[80];
    line("RA", static_cast<uint32_t>(find_environment("RA", value, sizeof value)));
    text_line("RA is", value);
    line("RA in 4 bytes", static_cast<uint32_t>(find_environment("RA", value, 4)));
    line("MISSING", static_cast<uint32_t>(find_environment("MISSING", value, sizeof value)));
    line("program", static_cast<uint32_t>(program_path(value, sizeof value)));
    text_line("program is", value);
    line("words", static_cast<uint32_t>(words.count));
}

// The console told apart from a file and from NUL, which take a listing's bytes as they are.
static void check_devices() {
    line("standard output is the screen",
         output_place(standard_output) == OutputPlace::Screen ? 1 : 0);
    // A file's bits below the device bit are its drive's number, which W: sets bit 1 of.
    DosHandle file = 0;
    line("create", code(dos_create(path_a, file)));
    line("a file on W: is the screen", output_place(file) == OutputPlace::Screen ? 1 : 0);
    line("close", code(dos_close(file)));
    line("delete", code(dos_delete(path_a)));
    static const char* const devices[] = {"CON", "NUL"};
    for (const char* device : devices) {
        DosHandle handle = 0;
        if (dos_open(device, OpenAccess::Write, OpenSharing::Compatible, handle) !=
            DosError::None) {
            text_line("could not open", device);
            continue;
        }
        put_text(console_output, device);
        line(" is the screen", output_place(handle) == OutputPlace::Screen ? 1 : 0);
        line("close", code(dos_close(handle)));
    }
}

[[noreturn]] static void cross_the_window() {
    uint16_t segment = 0;
    uint16_t largest = 0;
    if (dos_allocate(0x1000, segment, largest) != DosError::None)
        refuse("no memory");
    char bytes[32];
    far_copy_in(bytes, {segment, 0xFFF0}, sizeof bytes);
    refuse("the access past the window went through");
}

// The empty asm keeps the loop, which the compiler could otherwise take for one that ends.
[[noreturn]] static void hang() {
    for (;;)
        asm volatile("" : : : "memory");
}

int dos_main() {
    CommandWords words;
    read_command_words(words);
    if (words.count < 1)
        refuse("DOSCHECK folder [WINDOW]");
    if (words.count > 1 && (words.words[1][0] | 0x20) == 'h')
        hang();
    if (words.count > 1)
        cross_the_window();
    in_folder(path_a, words.words[0], "A.TMP");
    in_folder(path_b, words.words[0], "B.TMP");
    check_startup();
    check_context(words);
    check_creation();
    check_reading(words.words[0]);
    check_names(words.words[0]);
    check_far_memory();
    check_xms();
    check_devices();
    flush_console(console_output);
    // The next run of this program in the same memory finds these set unless its start-up
    // zeroes them.
    memset(zero_data, 0xAA, sizeof zero_data);
    return static_cast<int>(ExitStatus::Success);
}
