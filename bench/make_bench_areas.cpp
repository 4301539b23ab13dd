// Writes a message area file of the given number of areas for the benchmarks: every area
// named, every name different, in mixed case and in no particular order.
#include "tests/support/area_fixture.h"
#include "tests/support/temporary_directory.h"

#include <cstdio>
#include <cstdlib>
#include <string>

static std::string bench_area_name(std::size_t area) {
    static const char* const topics[] = {"General Chat", "local sales", "Zeta Net Echo",
                                         "Programming",  "games",       "HAM RADIO",
                                         "For Sale",     "unix users",  "Modems"};
    // An odd multiplier is a bijection on 16-bit numbers, so the names never repeat.
    const std::size_t key = area * 40503u % 65536u;
    return std::string(topics[key % 9]) + " " + std::to_string(key);
}

int main(int argument_count, char** arguments) {
    if (argument_count != 3) {
        std::fputs("usage: zelmor_bench_areas FILE AREAS\n", stderr);
        return 2;
    }
    const std::size_t count = std::strtoul(arguments[2], nullptr, 10);
    if (count == 0 || count > most_areas) {
        std::fputs("zelmor_bench_areas: AREAS must be 1 to 65534\n", stderr);
        return 2;
    }
    std::string file;
    for (std::size_t area = 1; area <= count; ++area)
        file += make_area_record(message_areas, bench_area_name(area), HostBytes::Patterned,
                                 static_cast<unsigned>(area));
    write_file_bytes(arguments[1], file);
    return 0;
}
