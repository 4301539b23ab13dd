// Building area files from names for the tests and the demo.
#include "tests/support/area_fixture.h"

#include "tests/support/area_models.h"
#include "tests/support/temporary_directory.h"

#include <algorithm>

// The length byte is taken as given and not checked against the name, so a record can claim more
// or fewer characters than it holds.
std::string make_area_record_with_length(const AreaKind& kind, const std::string& name,
                                         unsigned length_byte, HostBytes host_bytes,
                                         unsigned seed) {
    std::string record(kind.record_size, '\0');
    if (host_bytes == HostBytes::Patterned) {
        // Seed 1 gives bytes 32, 39, 46 and so on, seed 2 gives 63, 70, 77; the pattern returns
        // after 256 seeds.
        for (std::size_t offset = 0; offset < record.size(); ++offset)
            record[offset] = static_cast<char>((seed * 31u + offset * 7u + 1u) & 0xFFu);
    }
    // Written after the pattern, which would otherwise overwrite it. Only the low eight bits are
    // kept, so 300 is stored as 44.
    record[name_length_offset] = static_cast<char>(length_byte & 0xFFu);
    const std::size_t room = kind.record_size - name_offset;
    // A long name is cut where the record ends, not at any shorter limit; behind a short one the
    // pattern or zeros remain.
    std::copy_n(name.begin(), std::min(name.size(), room), record.begin() + name_offset);
    return record;
}

std::string make_area_record(const AreaKind& kind, const std::string& name, HostBytes host_bytes,
                             unsigned seed) {
    // An empty name gets length byte 0, which is what marks an empty area.
    return make_area_record_with_length(kind, name, static_cast<unsigned>(name.size()), host_bytes,
                                        seed);
}

std::string make_area_file(const AreaKind& kind, const std::vector<std::string>& names,
                           HostBytes host_bytes) {
    std::string file;
    unsigned seed = 1;
    // The seed rises with each record, so two areas of the same name still differ in their host
    // bytes.
    for (const std::string& name : names)
        file += make_area_record(kind, name, host_bytes, seed++);
    return file;
}

void write_area_file(const std::filesystem::path& path, const AreaKind& kind,
                     const std::vector<std::string>& names, HostBytes host_bytes) {
    write_file_bytes(path, make_area_file(kind, names, host_bytes));
}

std::vector<std::string> numbered_names(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t number = 1; number <= count; ++number)
        names.push_back("Area " + std::to_string(number));
    return names;
}

std::vector<std::string> area_names_of(const AreaKind& kind, const std::string& file_bytes) {
    std::vector<std::string> names;
    for (const std::string& record : records_of(kind, file_bytes))
        names.push_back(name_of(kind, record));
    return names;
}
