// Writes a message area file of the most areas a file can hold, every one named and with host
// bytes of its own, for timing MOVE on a full file.
#include "areas/area_file.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argument_count, char** arguments) {
    if (argument_count != 2) {
        std::fputs("usage: make_move_bench_file FILE\n", stderr);
        return 2;
    }
    const std::size_t size = message_areas.record_size;
    std::string file;
    file.reserve(most_areas * size);
    for (std::size_t number = 1; number <= most_areas; ++number) {
        std::string record(size, '\0');
        for (std::size_t offset = 0; offset < size; ++offset)
            record[offset] = static_cast<char>((number * 31 + offset * 7 + 1) & 0xFF);
        const std::string name = "Area " + std::to_string(number);
        record[name_length_offset] = static_cast<char>(name.size());
        record.replace(name_offset, name.size(), name);
        file += record;
    }
    std::ofstream out(arguments[1], std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return out.flush() ? 0 : 1;
}
