// The gathered console output of the DOS build.
#include "platform/dos/console.h"

static char output_bytes[2048];
static char error_bytes[512];

ConsoleBuffer console_output = {standard_output, output_bytes, sizeof output_bytes};
ConsoleBuffer console_error = {standard_error, error_bytes, sizeof error_bytes};

static void write_console(DosHandle handle, FarAddress data, uint16_t size) {
    uint16_t written = 0;
    // DOS takes a write of zero bytes as an order to set the file's end at its position, so none
    // is made.
    if (size == 0)
        return;
    // A full disk shows as success with fewer bytes written, so the count is checked too.
    if (dos_write_far(handle, data, size, written) != DosError::None || written != size)
        dos_exit(ExitStatus::Failure);
}

void flush_console(ConsoleBuffer& console) {
    const uint16_t size = console.filled;
    // Emptied before the write, which does not return when it fails.
    console.filled = 0;
    write_console(console.handle, near_as_far(console.bytes), size);
}

void put_far_bytes(ConsoleBuffer& console, FarAddress data, uint16_t size) {
    flush_console(console);
    write_console(console.handle, data, size);
}

void put_bytes(ConsoleBuffer& console, const char* data, size_t size) {
    for (size_t index = 0; index < size; ++index) {
        // A full buffer waits for the next byte, so the last bytes need a flush before dos_exit,
        // which makes none.
        if (console.filled == console.size)
            flush_console(console);
        console.bytes[console.filled++] = data[index];
    }
}

void put_text(ConsoleBuffer& console, const char* text) {
    for (; *text != '\0'; ++text) {
        if (*text == '\n')
            put_bytes(console, "\r", 1);
        put_bytes(console, text, 1);
    }
}

void put_number(ConsoleBuffer& console, uint32_t number) {
    // The largest number, 4294967295, has ten digits.
    char digits[10];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    // The digits lie lowest first: 305 is kept as 5, 0, 3 and written backwards.
    while (count > 0)
        put_bytes(console, &digits[--count], 1);
}

OutputPlace output_place(DosHandle handle) {
    uint16_t information = 0;
    if (dos_device_information(handle, information) != DosError::None)
        return OutputPlace::Elsewhere;
    // For a file the low bits hold its drive, so one on C: (2) has the console bit set without
    // being a device.
    const bool screen = (information & device_bit) != 0 && (information & console_output_bit) != 0;
    return screen ? OutputPlace::Screen : OutputPlace::Elsewhere;
}
