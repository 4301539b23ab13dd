// Fuzzes SORT on area files and ranges drawn from the data, all of them ones the sort accepts.
// The areas outside the range must be unchanged; the range must hold its named records, each
// exactly once, in the stable order of their name-list lines (blanks as underscores, A to Z
// folded), followed by as many copies of the file's first empty area as the range had empty
// areas; and neither temporary file may be left.
#include "sorting/sort_areas.h"
#include "tests/fuzz/fuzz_host.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::uint16_t last_area = 65535;

std::string name_of(const AreaKind& kind, const std::string& record) {
    const std::size_t length = static_cast<unsigned char>(record[name_length_offset]);
    return record.substr(name_offset, std::min(length, kind.record_size - name_offset));
}

std::string sort_key(const AreaKind& kind, const std::string& record) {
    std::string key = name_of(kind, record);
    for (char& byte : key) {
        if (byte == ' ')
            byte = '_';
        else if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<char>(byte - 'A' + 'a');
    }
    return key + '\n';
}

bool is_empty(const std::string& record) {
    return record[name_length_offset] == '\0';
}

// The records expected in positions first to last (counted from 0, inclusive).
std::vector<std::string> expected_range(const AreaKind& kind,
                                        const std::vector<std::string>& records, std::size_t first,
                                        std::size_t last) {
    std::vector<std::string> named;
    std::size_t empty_count = 0;
    for (std::size_t index = first; index <= last; ++index) {
        if (is_empty(records[index]))
            ++empty_count;
        else
            named.push_back(records[index]);
    }
    std::stable_sort(named.begin(), named.end(), [&](const std::string& a, const std::string& b) {
        return sort_key(kind, a) < sort_key(kind, b);
    });
    const auto first_empty = std::find_if(records.begin(), records.end(), is_empty);
    for (std::size_t count = 0; count < empty_count; ++count)
        named.push_back(*first_empty);
    return named;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const FuzzedAreas areas = fuzzed_areas(data, 40);
    const AreaKind& kind = *areas.kind;
    const std::string& old_file = areas.file;
    const std::vector<std::string>& records = areas.records;
    const std::size_t count = records.size();
    std::uint16_t lower = 1;
    std::uint16_t upper = last_area;
    if (count >= 2 && data.ConsumeBool()) {
        lower = data.ConsumeIntegralInRange<std::uint16_t>(1, static_cast<std::uint16_t>(count));
        if (lower < count && data.ConsumeBool())
            upper = data.ConsumeIntegralInRange<std::uint16_t>(
                static_cast<std::uint16_t>(lower + 1), static_cast<std::uint16_t>(count));
    }
    write_fuzz_file(kind.area_file_name, old_file);
    remove_fuzz_file(kind.work_file_name);
    sort_areas(kind, lower, upper);

    const std::vector<std::string> now = records_of(kind, read_fuzz_file(kind.area_file_name));
    if (now.size() * kind.record_size != old_file.size())
        invariant_failed("the area file keeps its size");
    if (read_fuzz_file(kind.work_file_name) != old_file)
        invariant_failed("the work file holds the old area file");
    if (fuzz_file_exists(kind.sorted_list_file_name))
        invariant_failed("no sorted list is left");
    if (count == 0)
        return 0;
    const std::size_t first = lower - 1u;
    const std::size_t last = upper == last_area ? count - 1 : upper - 1u;
    for (std::size_t index = 0; index < count; ++index) {
        if ((index < first || index > last) && now[index] != records[index])
            invariant_failed("areas outside the range are unchanged");
    }
    const std::vector<std::string> range(now.begin() + static_cast<std::ptrdiff_t>(first),
                                         now.begin() + static_cast<std::ptrdiff_t>(last + 1));
    if (range != expected_range(kind, records, first, last))
        invariant_failed("the range holds its named records once each, sorted, then empties");
    return 0;
}
