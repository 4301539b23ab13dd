// The record view of an area file and the SORT and MOVE models.
#include "tests/support/area_models.h"

#include <algorithm>

Records records_of(const AreaKind& kind, std::string_view file_bytes) {
    Records records;
    // Bytes at the end that do not fill a whole record are dropped.
    for (std::size_t start = 0; start + kind.record_size <= file_bytes.size();
         start += kind.record_size)
        records.emplace_back(file_bytes.substr(start, kind.record_size));
    return records;
}

std::string joined(const Records& records) {
    std::string file;
    for (const std::string& record : records)
        file += record;
    return file;
}

std::string name_of(const AreaKind& kind, std::string_view record) {
    // Read as unsigned, since a length above 127 could otherwise turn negative and become a huge
    // size.
    const std::size_t length = static_cast<unsigned char>(record[name_length_offset]);
    return std::string(
        record.substr(name_offset, std::min(length, kind.record_size - name_offset)));
}

bool is_empty_record(std::string_view record) {
    return record[name_length_offset] == '\0';
}

// Only the length byte is cleared; the old name's characters and the host bytes stay, so emptied
// copies of different records still differ.
std::string emptied(std::string record) {
    record[name_length_offset] = '\0';
    return record;
}

std::string line_sort_key(std::string_view line) {
    std::string key(line);
    for (char& byte : key) {
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<char>(byte - 'A' + 'a');
    }
    // The line end takes part in the order: a tab (9) sorts before it (10), so "a" with a tab
    // comes before plain "a".
    return key + '\n';
}

std::string sort_key(const AreaKind& kind, std::string_view record) {
    std::string name = name_of(kind, record);
    // "Local Mail" becomes "local_mail" and so sorts before "localarea", because the underscore
    // (95) is below the letter a (97).
    std::replace(name.begin(), name.end(), ' ', '_');
    return line_sort_key(name);
}

// Area numbers count from 1, and lower must be at least 1. An upper beyond the file is cut to its
// last area; a range left with nothing in it returns the records unchanged.
Records model_sort(const AreaKind& kind, const Records& old, std::size_t lower, std::size_t upper) {
    const std::size_t last = std::min(upper, old.size());
    if (lower > last)
        return old;
    Records named;
    std::size_t empty_count = 0;
    for (std::size_t number = lower; number <= last; ++number) {
        if (is_empty_record(old[number - 1]))
            ++empty_count;
        else
            named.push_back(old[number - 1]);
    }
    // std::string compares its bytes as unsigned values, as the key asks.
    std::stable_sort(named.begin(), named.end(), [&](const std::string& a, const std::string& b) {
        return sort_key(kind, a) < sort_key(kind, b);
    });
    // Empty areas go behind the named ones, each as a copy of the file's first empty record, which
    // may lie before the range. The search cannot fail here, as the range itself held one. With
    // "", b, "", a, "", z and range 2 to 5, the new file takes old records 1, 4, 2, 1, 1, 6.
    if (empty_count > 0)
        named.insert(named.end(), empty_count,
                     *std::find_if(old.begin(), old.end(), is_empty_record));
    Records sorted = old;
    std::copy(named.begin(), named.end(), sorted.begin() + static_cast<std::ptrdiff_t>(lower - 1));
    return sorted;
}

namespace {

// Towards the start: the block, then what it passed over, its own old places left empty.
void move_towards_the_start(const Records& old, std::size_t lower, std::size_t upper,
                            std::size_t destination, Records& moved) {
    // Expects `moved` to hold the areas before the destination already. The block replaces as many
    // areas as it is long: moving 4 to 4 onto 2 in A B C D E gives A D C, an emptied D, then E.
    const std::size_t length = upper - lower + 1;
    for (std::size_t number = lower; number <= upper; ++number)
        moved.push_back(old[number - 1]);
    for (std::size_t number = destination + length; number <= old.size(); ++number) {
        const bool left = number >= lower && number <= upper;
        moved.push_back(left ? emptied(old[number - 1]) : old[number - 1]);
    }
}

} // namespace

// The range must lie within the file, with lower not above upper. A destination equal to lower
// gives the file back unchanged.
Records model_move(const Records& old, std::size_t lower, std::size_t upper,
                   std::size_t destination) {
    const std::size_t count = old.size();
    const std::size_t length = upper - lower + 1;
    const auto area = [&](std::size_t number) { return old[number - 1]; };
    Records moved;
    for (std::size_t number = 1; number < std::min(lower, destination); ++number)
        moved.push_back(area(number));
    if (destination < lower) {
        move_towards_the_start(old, lower, upper, destination, moved);
        return moved;
    }
    // The places the block leaves take the host bytes of the area before it, or of the last area
    // when the block starts the file.
    const std::string filler = emptied(lower > 1 ? area(lower - 1) : area(count));
    // When the destination lies inside the block, only the places before it are vacated: moving 2
    // to 3 onto 3 in A B C D E gives A, an emptied A, B, C, E.
    const std::size_t blanks = destination <= upper ? destination - lower : length;
    moved.insert(moved.end(), blanks, filler);
    // A destination beyond the end lengthens the file, and the gap is filled with emptied copies
    // of the last area.
    for (std::size_t number = upper + 1; number < destination; ++number)
        moved.push_back(number <= count ? area(number) : emptied(area(count)));
    for (std::size_t number = lower; number <= upper; ++number)
        moved.push_back(area(number));
    // Areas under the block's new place are skipped, because the block overwrites them.
    for (std::size_t number = destination + length; number <= count; ++number)
        moved.push_back(area(number));
    return moved;
}

std::string sorted_file(const AreaKind& kind, std::string_view file, std::size_t lower,
                        std::size_t upper) {
    return joined(model_sort(kind, records_of(kind, file), lower, upper));
}

std::string moved_file(const AreaKind& kind, std::string_view file, std::size_t lower,
                       std::size_t upper, std::size_t destination) {
    return joined(model_move(records_of(kind, file), lower, upper, destination));
}
