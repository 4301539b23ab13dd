// The names of the kept states, the plan of the chain's move and the index's lines.
#include "rules/area_history.h"

#include <charconv>

std::string state_file_name(const AreaKind& kind, std::size_t number) {
    if (number <= 1)
        return std::string(kind.work_file_name);
    const std::string_view work = kind.work_file_name;
    const std::string base(work.substr(0, work.find('.')));
    const char tens = static_cast<char>('0' + number / 10);
    const char ones = static_cast<char>('0' + number % 10);
    return base + ".T" + tens + ones;
}

std::size_t state_number_of(const AreaKind& kind, std::string_view name) {
    for (std::size_t number = 1; number <= kept_state_count; ++number) {
        if (name == state_file_name(kind, number))
            return number;
    }
    return 0;
}

// The first number from 2 on that holds something not the tool's ends the chain below it;
// state 1 is replaced whatever it is, as it always was.
static std::size_t end_of_chain(const ChainStanding& standing, std::size_t vacated) {
    for (std::size_t number = 2; number <= vacated; ++number) {
        if (standing[number - 1] == StateStanding::Foreign)
            return number - 1;
    }
    return vacated;
}

ChainShift plan_chain_shift(const ChainStanding& standing, std::size_t vacated) {
    const std::size_t end = end_of_chain(standing, std::min(vacated, kept_state_count));
    std::size_t gap = 1;
    while (gap < end && standing[gap - 1] != StateStanding::Missing)
        ++gap;
    ChainShift shift;
    if (standing[0] == StateStanding::Foreign)
        return shift;
    shift.highest_moved = gap - 1;
    if (standing[gap - 1] == StateStanding::Kept)
        shift.replaced = gap;
    return shift;
}

std::uint64_t salt_with_plan(std::uint64_t salt, std::size_t vacated) {
    return (salt & ~std::uint64_t{0xf}) | (vacated & 0xf);
}

std::size_t plan_of_salt(std::string_view salt_digits) {
    if (salt_digits.empty())
        return kept_state_count;
    const char last = salt_digits.back();
    const std::size_t value = last >= 'a' ? static_cast<std::size_t>(last - 'a' + 10)
                                          : static_cast<std::size_t>(last - '0');
    return value >= 1 && value <= kept_state_count ? value : kept_state_count;
}

std::string format_state_records(const std::vector<StateRecord>& records) {
    std::string text;
    for (const StateRecord& record : records) {
        text += std::to_string(record.serial) + " " + std::to_string(record.size) + " " +
                std::to_string(record.modified) + " " + std::to_string(record.put_aside) + " " +
                std::to_string(record.names_digest) + " " + record.command + "\n";
    }
    return text;
}

// Reads a number and the blank after it; false where there is none.
template <typename Number> static bool read_field(std::string_view& line, Number& value) {
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || end == line.data() + line.size() || *end != ' ')
        return false;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()) + 1);
    return true;
}

static bool parse_record(std::string_view line, StateRecord& record) {
    if (!read_field(line, record.serial) || !read_field(line, record.size) ||
        !read_field(line, record.modified) || !read_field(line, record.put_aside) ||
        !read_field(line, record.names_digest))
        return false;
    for (const char letter : line) {
        if (static_cast<unsigned char>(letter) < 32)
            return false;
    }
    record.command = std::string(line);
    return true;
}

std::vector<StateRecord> parse_state_records(std::string_view text) {
    std::vector<StateRecord> records;
    while (!text.empty() && records.size() < 4 * kept_state_count) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            break;
        StateRecord record;
        if (parse_record(text.substr(0, end), record))
            records.push_back(std::move(record));
        text.remove_prefix(end + 1);
    }
    return records;
}

std::string history_index_name(const AreaKind& kind) {
    const std::string_view work = kind.work_file_name;
    return std::string(work.substr(0, work.find('.'))) + ".HIS";
}

// Each name's hash is spread over the whole word before the hashes are added up, so that the
// sum, which ignores the order, still tells sets of names apart.
static std::uint64_t name_hash(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char letter : name) {
        hash ^= static_cast<unsigned char>(letter);
        hash *= 0x100000001b3u;
    }
    hash ^= hash >> 30;
    hash *= 0xbf58476d1ce4e5b9u;
    hash ^= hash >> 27;
    hash *= 0x94d049bb133111ebu;
    return hash ^ (hash >> 31);
}

std::uint64_t names_digest(const AreaKind& kind, const AreaFileContent& areas) {
    std::uint64_t digest = 0;
    for (std::size_t index = 0; index < areas.count; ++index) {
        const AreaRecord record = record_at(areas, index);
        if (!is_empty_area(record))
            digest += name_hash(area_name(kind, record));
    }
    return digest == 0 ? 1 : digest;
}
