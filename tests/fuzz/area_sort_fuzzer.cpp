// Fuzzes SORT on area files and ranges drawn from the data, all of them ones the sort accepts.
// The new area file must be exactly what the sort model of the tests gives: the areas outside
// the range unchanged, the range's named records each exactly once in the stable order of
// their keys, followed by as many copies of the file's first empty area as the range had empty
// areas; and neither temporary file may be left.
#include "commands/sort_areas.h"
#include "tests/fuzz/fuzz_host.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const FuzzedAreas areas = fuzzed_areas(data, 40);
    const AreaKind& kind = *areas.kind;
    const std::string& old_file = areas.file;
    const std::size_t count = areas.records.size();
    std::uint16_t lower = 1;
    std::uint16_t upper = last_area_marker;
    if (count >= 2 && data.ConsumeBool()) {
        lower = data.ConsumeIntegralInRange<std::uint16_t>(1, static_cast<std::uint16_t>(count));
        if (lower < count && data.ConsumeBool())
            upper = data.ConsumeIntegralInRange<std::uint16_t>(
                static_cast<std::uint16_t>(lower + 1), static_cast<std::uint16_t>(count));
    }
    write_fuzz_file(kind.area_file_name, old_file);
    remove_fuzz_file(kind.work_file_name);
    sort_areas(kind, lower, upper, Preview::Off);

    const std::string now = read_fuzz_file(kind.area_file_name);
    if (now.size() != old_file.size())
        invariant_failed("the area file keeps its size");
    // A command that changes no byte writes nothing, not even the work file.
    if (now == old_file ? fuzz_file_exists(kind.work_file_name)
                        : read_fuzz_file(kind.work_file_name) != old_file)
        invariant_failed("the work file holds the old area file, or nothing changed and there is "
                         "none");
    if (fuzz_file_exists(kind.sorted_list_file_name))
        invariant_failed("no sorted list is left");
    if (now != joined(model_sort(kind, areas.records, lower, upper)))
        invariant_failed("the range holds its named records once each, sorted, then empties; "
                         "the areas outside it are unchanged");
    return 0;
}
