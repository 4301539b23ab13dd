// The process's system directory and the area files of the fuzz targets.
#include "tests/fuzz/fuzz_host.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// LLVMFuzzerInitialize sets this once, and the file helpers build their paths from it, so none of
// them may run earlier.
std::string system_directory;

constexpr std::array<char, 12> name_alphabet = {'a', 'A', 'b', 'B', 'z',    'Z',
                                                ' ', '_', '0', '~', '\x80', '\xe9'};

// Runs at a normal exit only: std::abort skips atexit handlers, so the directory stays behind
// after a broken invariant. The error code keeps a failed removal from throwing during exit.
void remove_system_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(system_directory, ignored);
}

// Mostly short names, some empty areas, some names of 45 characters and some longer.
unsigned name_length_of(FuzzedDataProvider& data) {
    // Shapes 0 to 2 give an empty name, 3 to 13 one of 1 to 5 characters. Once the data runs out
    // the provider returns the lower bound, so the remaining names are empty.
    const int shape = data.ConsumeIntegralInRange<int>(0, 15);
    if (shape < 3)
        return 0;
    if (shape == 14)
        return 45;
    if (shape == 15)
        return data.ConsumeIntegralInRange<unsigned>(46, 255);
    return data.ConsumeIntegralInRange<unsigned>(1, 5);
}

std::string fuzzed_record(FuzzedDataProvider& data, const AreaKind& kind, std::size_t index) {
    std::string record(kind.record_size, '\0');
    const auto seed = data.ConsumeIntegral<unsigned char>();
    // The record's index takes part, so that no two records are alike in their host bytes.
    for (std::size_t offset = 0; offset < record.size(); ++offset)
        record[offset] = static_cast<char>((seed * 31u + index * 97u + offset * 7u + 1u) & 0xFFu);
    // The name goes in after the fill and overwrites part of it; the bytes behind a short name
    // keep the fill.
    const unsigned length = name_length_of(data);
    record[name_length_offset] = static_cast<char>(length);
    // The length byte may claim up to 255 characters, more than the record has room for; the cut
    // keeps the writes inside the record while the byte keeps the full claim.
    const std::size_t visible = std::min<std::size_t>(length, kind.record_size - name_offset);
    for (std::size_t position = 0; position < visible; ++position)
        record[name_offset + position] =
            name_alphabet[data.ConsumeIntegral<unsigned char>() % name_alphabet.size()];
    return record;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const bool memory = std::filesystem::is_directory("/dev/shm");
    std::string pattern = memory ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    pattern += "/zelmor-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        invariant_failed("a system directory could be made");
    // mkdtemp replaces the X's in place, so the pattern names the real directory only after the
    // call.
    system_directory = pattern;
    std::atexit(remove_system_directory);
    ::setenv("RA", system_directory.c_str(), 1);
    // Standard error stays open, as invariant_failed reports there.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        invariant_failed("standard output could be sent to /dev/null");
    return 0;
}

std::string fuzz_file_path(std::string_view file_name) {
    return system_directory + "/" + std::string(file_name);
}

bool fuzz_file_exists(std::string_view file_name) {
    return std::filesystem::exists(fuzz_file_path(file_name));
}

std::string read_fuzz_file(std::string_view file_name) {
    std::ifstream file(fuzz_file_path(file_name), std::ios::binary);
    // A missing file ends the run, so a target that allows for absence must ask fuzz_file_exists
    // first.
    if (!file)
        invariant_failed("a file that should be there can be read");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_fuzz_file(std::string_view file_name, std::string_view bytes) {
    std::ofstream file(fuzz_file_path(file_name), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings a failed write to light here rather than in the destructor, which would hide
    // it; a failed open is caught too, as the stream stays failed.
    if (!file.flush())
        invariant_failed("a file can be written");
}

void remove_fuzz_file(std::string_view file_name) {
    // A file that is not there is no error: the directory serves every input of the process, and
    // the targets clear what an earlier one may have left.
    std::error_code ignored;
    std::filesystem::remove(fuzz_file_path(file_name), ignored);
}

void invariant_failed(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    // libFuzzer catches the abort signal and reports the current input as a crash.
    std::abort();
}

std::string fuzzed_area_file(FuzzedDataProvider& data, const AreaKind& kind,
                             std::size_t most_records) {
    // The count may be 0, which gives an empty file.
    const auto count = data.ConsumeIntegralInRange<std::size_t>(0, most_records);
    std::string file;
    for (std::size_t index = 0; index < count; ++index)
        file += fuzzed_record(data, kind, index);
    return file;
}

FuzzedAreas fuzzed_areas(FuzzedDataProvider& data, std::size_t most_records) {
    FuzzedAreas areas;
    areas.kind = data.ConsumeBool() ? &message_areas : &file_areas;
    areas.file = fuzzed_area_file(data, *areas.kind, most_records);
    // The records are read from the finished file, so a model works on the same bytes that the
    // command gets.
    areas.records = records_of(*areas.kind, areas.file);
    return areas;
}
