// Fuzzes MOVE on area files, blocks and destinations drawn from the data, all of them ones the
// move accepts. The new area file must be exactly what a small model of the block layout
// gives, record for record and byte for byte, and the work file must hold the old area file.
#include "moving/move_areas.h"
#include "tests/fuzz/fuzz_host.h"

#include <cstdint>

namespace {

using Records = std::vector<std::string>;

std::string emptied(std::string record) {
    record[name_length_offset] = '\0';
    return record;
}

// The new layout, by the three cases of a move of areas lower to upper (counted from 1) to
// destination: towards the start, towards the end by less than the block's length, and past
// the block's own end. Blanks carry the bytes of the area before the block, or of the last
// area when the block starts at area 1; blanks past the old end carry those of the last area.
Records model_move(const Records& old, std::size_t lower, std::size_t upper,
                   std::size_t destination) {
    const std::size_t count = old.size();
    const std::size_t length = upper - lower + 1;
    const auto area = [&](std::size_t number) { return old[number - 1]; };
    const std::string filler = emptied(lower > 1 ? area(lower - 1) : area(count));
    Records moved;
    for (std::size_t number = 1; number < std::min(lower, destination); ++number)
        moved.push_back(area(number));
    if (destination < lower) {
        for (std::size_t number = lower; number <= upper; ++number)
            moved.push_back(area(number));
        for (std::size_t number = destination + length; number <= count; ++number) {
            const bool left = number >= lower && number <= upper;
            moved.push_back(left ? emptied(area(number)) : area(number));
        }
        return moved;
    }
    const std::size_t blanks = destination <= upper ? destination - lower : length;
    moved.insert(moved.end(), blanks, filler);
    for (std::size_t number = upper + 1; number < destination; ++number)
        moved.push_back(number <= count ? area(number) : emptied(area(count)));
    for (std::size_t number = lower; number <= upper; ++number)
        moved.push_back(area(number));
    for (std::size_t number = destination + length; number <= count; ++number)
        moved.push_back(area(number));
    return moved;
}

} // namespace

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
    move_areas(kind, lower, upper, destination);

    std::string expected;
    for (const std::string& record : model_move(old, lower, upper, destination))
        expected += record;
    if (read_fuzz_file(kind.area_file_name) != expected)
        invariant_failed("the new area file is the model's block layout");
    if (read_fuzz_file(kind.work_file_name) != old_file)
        invariant_failed("the work file holds the old area file");
    return 0;
}
