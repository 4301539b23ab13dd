// Fuzzes MOVE on area files, blocks and destinations drawn from the data, all of them ones the
// move accepts. The new area file must be exactly what the move model of the tests gives,
// record for record and byte for byte, and the work file must hold the old area file.
#include "commands/move_areas.h"
#include "tests/fuzz/fuzz_host.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const FuzzedAreas areas = fuzzed_areas(data, 30);
    const AreaKind& kind = *areas.kind;
    const std::string& old_file = areas.file;
    const Records& old = areas.records;
    if (old.empty())
        return 0;
    const auto count = static_cast<std::uint16_t>(old.size());
    const auto lower = data.ConsumeIntegralInRange<std::uint16_t>(1, count);
    const auto upper = data.ConsumeIntegralInRange<std::uint16_t>(lower, count);
    const auto destination =
        data.ConsumeIntegralInRange<std::uint16_t>(1, static_cast<std::uint16_t>(count + 12));
    if (destination == lower)
        return 0;
    write_fuzz_file(kind.area_file_name, old_file);
    remove_fuzz_file(kind.work_file_name);
    move_areas(kind, lower, upper, destination, Preview::Off);

    if (read_fuzz_file(kind.area_file_name) != joined(model_move(old, lower, upper, destination)))
        invariant_failed("the new area file is the model's block layout");
    // A command that changes no byte writes nothing, not even the work file.
    if (read_fuzz_file(kind.area_file_name) == old_file
            ? fuzz_file_exists(kind.work_file_name)
            : read_fuzz_file(kind.work_file_name) != old_file)
        invariant_failed("the work file holds the old area file, or nothing changed and there is "
                         "none");
    return 0;
}
