// What the fuzz targets share: a system directory of their own for the process with RA
// pointing at it, a quiet console, area files drawn from the fuzz data, whole-file reads and
// writes, and a loud stop when an invariant does not hold.
#pragma once

#include "rules/area_file.h"
#include "tests/support/area_models.h"

#include <cstddef>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

// Every target starts in the same way: libFuzzer calls LLVMFuzzerInitialize, defined with the
// host, which makes the process's system directory (on a memory file system where there is
// one, so that flushing to disk costs nothing), sets RA to it and sends standard output to
// /dev/null.

// The path of a file in the system directory.
std::string fuzz_file_path(std::string_view file_name);

bool fuzz_file_exists(std::string_view file_name);
std::string read_fuzz_file(std::string_view file_name);
void write_fuzz_file(std::string_view file_name, std::string_view bytes);
void remove_fuzz_file(std::string_view file_name);

// Ends the run as a finding, naming the invariant that failed.
[[noreturn]] void invariant_failed(const char* what);

// An area file of at most `most_records` records drawn from the data. Names come from a small
// alphabet (letters in both cases, a blank, an underscore, a digit, bytes above 127) so that
// equal names and names equal but for case are common; some are 45 characters long and some
// have length bytes past 45, up to 255. No name holds a byte below 32. Every record's host
// bytes differ from every other's.
std::string fuzzed_area_file(FuzzedDataProvider& data, const AreaKind& kind,
                             std::size_t most_records);

struct FuzzedAreas {
    const AreaKind* kind;
    std::string file;
    Records records;
};

// Either kind, and an area file of it as fuzzed_area_file makes.
FuzzedAreas fuzzed_areas(FuzzedDataProvider& data, std::size_t most_records);
