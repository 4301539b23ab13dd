// The names of the kept states, the plan of the chain's move and the index's lines.
#include "rules/area_history.h"

#if ZELMOR_HOSTED
#include <string>
#include <vector>
#endif

// The kinds' work files bear DOS names, so every name made from them fits; a letter past the
// room would be dropped.
static void append(ShortName& name, TextView text) {
    for (const char letter : text) {
        if (name.length < name.letters.size())
            name.letters[name.length++] = letter;
    }
}

// The work file's name up to its dot.
static TextView base_name(const AreaKind& kind) {
    const TextView work = kind.work_file_name;
    // holds_dos_name in area_kinds.cpp asserts at compile time that the dot is there, with eight
    // letters at most before it.
    return work.substr(0, work.find('.'));
}

// Number 0 gives state 1's name too; callers pass 1 to kept_state_count.
ShortName state_name(const AreaKind& kind, size_t number) {
    ShortName name;
    if (number <= 1) {
        append(name, kind.work_file_name);
        return name;
    }
    // Two digits are always written, so 3 gives ".T03" and 10 gives ".T10". The array has no
    // closing null, which is why its sizeof is the exact length of the extension.
    const char extension[] = {'.', 'T', static_cast<char>('0' + number / 10),
                              static_cast<char>('0' + number % 10)};
    append(name, base_name(kind));
    append(name, TextView(extension, sizeof extension));
    return name;
}

// Compares with each name state_name makes, so the two can't drift apart when the naming changes.
// The letters must match exactly, case included.
size_t state_number_of(const AreaKind& kind, TextView name) {
    for (size_t number = 1; number <= kept_state_count; ++number) {
        if (name == state_name(kind, number).text())
            return number;
    }
    return 0;
}

ShortName index_name(const AreaKind& kind) {
    ShortName name;
    append(name, base_name(kind));
    append(name, ".HIS");
    return name;
}

// The first number from 2 on that holds something not the tool's ends the chain below it;
// state 1 is replaced whatever it is, as it always was.
static size_t end_of_chain(const ChainStanding& standing, size_t vacated) {
    // With something foreign at number 4 and 10 vacated, the chain ends at 3: states 1 and 2 may
    // move up, and state 3 is the one that falls off.
    for (size_t number = 2; number <= vacated; ++number) {
        if (standing[number - 1] == StateStanding::Foreign)
            return number - 1;
    }
    return vacated;
}

ChainShift plan_chain_shift(const ChainStanding& standing, size_t vacated) {
    // The standing has kept_state_count entries, so a larger number must be cut down before it
    // serves as an index.
    const size_t end = end_of_chain(standing, smaller(vacated, kept_state_count));
    // Stops at the first missing state or at the chain's end. With states 1 and 2 kept and 3
    // missing, gap is 3: 2 moves to 3, 1 moves to 2, and nothing is lost. With all ten kept and 10
    // vacated, gap is 10: state 9 is the highest moved and state 10 is replaced.
    size_t gap = 1;
    while (gap < end && standing[gap - 1] != StateStanding::Missing)
        ++gap;
    ChainShift shift;
    // With a foreign file at state 1 both fields stay 0, so no rename is planned and the older
    // states keep their numbers.
    if (standing[0] == StateStanding::Foreign)
        return shift;
    shift.highest_moved = gap - 1;
    // A kept state at the gap means that the loop ran to the chain's end without finding a free
    // number, so this state's content has to go.
    if (standing[gap - 1] == StateStanding::Kept)
        shift.replaced = gap;
    return shift;
}

// Only the low four bits change, one hexadecimal digit, which has room for every number up to 10:
// salt 0x1234 with 10 vacated becomes 0x123a. plan_of_salt reads the digit back.
uint64_t salt_with_plan(uint64_t salt, size_t vacated) {
    return (salt & ~uint64_t{0xf}) | (vacated & 0xf);
}

// Expects lower-case hexadecimal digits: a final "a" gives 10, a final "3" gives 3. An empty salt,
// or a last digit outside 1 to kept_state_count, falls back to the plan of an ordinary change,
// which vacates the last number.
size_t plan_of_salt(TextView salt_digits) {
    if (salt_digits.empty())
        return kept_state_count;
    const char last = salt_digits.back();
    // A letter below '0' turns into a huge size_t here, which the range test below turns away.
    const size_t value =
        last >= 'a' ? static_cast<size_t>(last - 'a' + 10) : static_cast<size_t>(last - '0');
    return value >= 1 && value <= kept_state_count ? value : kept_state_count;
}

// The number in decimal at `out`, 20 letters at most; the count written.
static size_t write_decimal(uint64_t value, char* out) {
    // The largest 64-bit number has 20 digits.
    char reversed[20];
    size_t count = 0;
    // The body runs once before the test, so that 0 is written as one digit rather than as
    // nothing.
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t index = 0; index < count; ++index)
        out[index] = reversed[count - 1 - index];
    return count;
}

// The number and a blank after it.
static size_t write_field(uint64_t value, char* out) {
    const size_t count = write_decimal(value, out);
    out[count] = ' ';
    return count + 1;
}

static size_t write_field(int64_t value, char* out) {
    if (value >= 0)
        return write_field(static_cast<uint64_t>(value), out);
    out[0] = '-';
    // Subtracting as unsigned gives the magnitude even of the least int64_t, whose negation would
    // overflow as a signed number. Sign, 19 digits and blank come to 21 letters, the room
    // state_line_numbers_room allows a field.
    return 1 + write_field(uint64_t{0} - static_cast<uint64_t>(value), out + 1);
}

size_t format_state_line(const StateLine& line, char* out, size_t room) {
    // The room is tested for the longest numbers, not for the actual ones, so a short line may be
    // refused though it would fit. Subtracting rather than adding keeps a very long command from
    // wrapping the sum round.
    if (room < state_line_numbers_room || room - state_line_numbers_room < line.command.size())
        return 0;
    // The order of the fields is the index's format: parse_state_line reads them back in the same
    // order.
    size_t length = write_field(line.serial, out);
    length += write_field(line.size, out + length);
    length += write_field(line.modified, out + length);
    length += write_field(line.put_aside, out + length);
    length += write_field(line.names_digest, out + length);
    // The command goes last and is copied as it is, blanks included; it must hold no line end or
    // other control letter, or the line won't read back.
    for (const char letter : line.command)
        out[length++] = letter;
    out[length++] = '\n';
    return length;
}

void write_sort_command(TextWriter& writer, uint16_t lower, uint16_t upper) {
    // The marker stands for the last area, so only a range from 1 up to it is SORT ALL; from any
    // other area it is written as the -1 the operator types.
    if (lower == 1 && upper == last_area_marker)
        return write_text(writer, "SORT ALL");
    write_text(writer, "SORT ");
    write_number(writer, lower);
    write_text(writer, " ");
    if (upper == last_area_marker)
        return write_text(writer, "-1");
    write_number(writer, upper);
}

void write_move_command(TextWriter& writer, size_t lower, size_t upper, size_t destination) {
    write_text(writer, "MOVE ");
    write_number(writer, lower);
    write_text(writer, " ");
    write_number(writer, upper);
    write_text(writer, " ");
    write_number(writer, destination);
}

void write_undo_command(TextWriter& writer, size_t number) {
    write_text(writer, "UNDO ");
    write_number(writer, number);
}

static void write_history_words(TextWriter& writer, const AreaKind& kind) {
    write_text(writer, "zelmor ");
    write_text(writer, kind.command_name);
    write_text(writer, " HISTORY lists the kept states");
}

void write_missing_state(TextWriter& writer, TextView name, size_t number) {
    write_text(writer, "there is no ");
    write_text(writer, name);
    if (number == 1)
        return write_text(writer,
                          ", the copy that SORT and MOVE keep of the area file as it was before");
    write_text(writer, ", so there is no state ");
    write_number(writer, number);
    write_text(writer, " to put back");
}

void write_unfit_state_next_step(TextWriter& writer, const AreaKind& kind, size_t number,
                                 StateRefusal refusal) {
    // An older state that is missing gets neither of these openings, only HISTORY's words.
    if (refusal == StateRefusal::Missing && number == 1)
        write_text(writer, "no command has been kept to take back; ");
    if (refusal == StateRefusal::NotAState)
        write_text(writer, "it is not a state Zelmor kept, and stays where it is; ");
    write_history_words(writer, kind);
}

static void write_areas_count(TextWriter& writer, size_t count) {
    write_number(writer, count);
    write_text(writer, count == 1 ? " area" : " areas");
}

// State 1 comes back as it always did, by the words of an exchange; an older one by its name.
void write_put_back_line(TextWriter& writer, const AreaKind& kind, TextView name, size_t number,
                         Preview preview, size_t differing) {
    // A preview has its verb before the names and a finished run has it after them, so each branch
    // has a place for words at both ends and leaves one empty.
    const bool on = preview == Preview::On;
    if (number == 1) {
        write_text(writer, on ? "would exchange " : "");
        write_text(writer, kind.area_file_name);
        write_text(writer, " and ");
        write_text(writer, name);
        write_text(writer, on ? "" : " are exchanged");
    } else {
        write_text(writer, on ? "would put back " : "");
        write_text(writer, name);
        write_text(writer, on ? " as " : " is put back as ");
        write_text(writer, kind.area_file_name);
        write_text(writer, "; what it replaces becomes ");
        write_text(writer, kind.work_file_name);
    }
    write_text(writer, ": ");
    if (differing == 0)
        return write_text(writer, "no area differs");
    write_areas_count(writer, differing);
    write_text(writer, " differ");
}

void write_area_count_change(TextWriter& writer, const AreaKind& kind, Preview preview,
                             size_t old_count, size_t new_count) {
    write_text(writer, kind.area_file_name);
    write_text(writer, preview == Preview::On ? " would go from " : " goes from ");
    write_number(writer, old_count);
    write_text(writer, " to ");
    write_number(writer, new_count);
    write_text(writer, " areas");
}

void write_index_warning(TextWriter& writer, const AreaKind& kind, IndexTrouble trouble) {
    write_text(writer, "warning: ");
    // The view points into a temporary ShortName that lives until this call returns; a view kept
    // in a variable would outlast its letters.
    write_text(writer, index_name(kind).text());
    write_text(writer,
               trouble == IndexTrouble::NotRead ? " could not be read" : " could not be written");
    write_text(writer, "; HISTORY shows when and by which command the states were put aside as "
                       "unknown");
}

// Decimal digits up to the first other letter, as a number no larger than `limit`; false
// where there is no digit or the number is larger.
static bool read_digits(TextView& text, uint64_t limit, uint64_t& value) {
    size_t position = 0;
    value = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        const auto digit = static_cast<uint64_t>(text[position] - '0');
        // Tests before multiplying, so that value never wraps. With the full 64-bit limit,
        // 1844674407370955161 may still take a 5 but not a 6.
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++position;
    }
    text.remove_prefix(position);
    return position > 0;
}

// The blank that ends a number; false where the line ends or another letter stands there.
static bool read_blank(TextView& text) {
    if (text.empty() || text[0] != ' ')
        return false;
    text.remove_prefix(1);
    return true;
}

// Reads a number and the blank after it; false where there is none.
static bool read_field(TextView& text, uint64_t& value) {
    return read_digits(text, ~uint64_t{0}, value) && read_blank(text);
}

// A signed number has a minus sign or none, never a plus.
static bool read_field(TextView& text, int64_t& value) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    // A negative number may be one larger in magnitude than a positive one, so that the least
    // int64_t, which write_field can write, reads back.
    const uint64_t most_positive = ~uint64_t{0} >> 1;
    uint64_t magnitude = 0;
    if (!read_digits(text, negative ? most_positive + 1 : most_positive, magnitude) ||
        !read_blank(text))
        return false;
    // The sign is applied in unsigned arithmetic, since the magnitude of the least int64_t has no
    // positive signed form.
    value = static_cast<int64_t>(negative ? uint64_t{0} - magnitude : magnitude);
    return true;
}

// On false, line may already hold some of the fields, so the caller must not use it. An empty
// command is accepted, but the blank before it must be there.
bool parse_state_line(TextView text, StateLine& line) {
    if (!read_field(text, line.serial) || !read_field(text, line.size) ||
        !read_field(text, line.modified) || !read_field(text, line.put_aside) ||
        !read_field(text, line.names_digest))
        return false;
    for (const char letter : text) {
        // The cast keeps letters of 128 and up from counting as negative where char is signed;
        // they are accepted, while control letters, a carriage return among them, are refused.
        if (static_cast<unsigned char>(letter) < 32)
            return false;
    }
    // Only a view: the text parsed must outlive the line, or the command must be copied first.
    line.command = text;
    return true;
}

// Each name's hash is spread over the whole word before the hashes are added up, so that the
// sum, which ignores the order, still tells sets of names apart.
static uint64_t name_hash(TextView name) {
    // The digests are kept in the index, so a change to any step here makes those already written
    // disagree with new ones for the same names.
    uint64_t hash = 0xcbf29ce484222325u;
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

uint64_t names_digest(const AreaKind& kind, const AreaRecords& areas) {
    uint64_t digest = 0;
    for (size_t index = 0; index < areas.count; ++index) {
        // Empty areas are left out, so adding or clearing them does not by itself change the
        // digest. The sum may wrap, which does no harm, and a name borne twice is added twice.
        const AreaRecord record = record_at(areas, index);
        if (!is_empty_area(record))
            digest += name_hash(area_name(kind, record));
    }
    // 0 means an unknown digest in StateLine, so a sum of 0, as from a file without named areas,
    // is told as 1.
    return digest == 0 ? 1 : digest;
}

#if ZELMOR_HOSTED

std::string state_file_name(const AreaKind& kind, std::size_t number) {
    return std::string(state_name(kind, number).text());
}

std::string history_index_name(const AreaKind& kind) {
    return std::string(index_name(kind).text());
}

std::string format_state_records(const std::vector<StateRecord>& records) {
    std::string text;
    for (const StateRecord& record : records) {
        // The line's command views the record's string, which stays unchanged until the line is
        // written.
        const StateLine line = {record.serial,    record.size,         record.modified,
                                record.put_aside, record.names_digest, record.command};
        const std::size_t start = text.size();
        // Grows the text by the most the line can take, writes in place, then cuts it back to the
        // length written. The room is what format_state_line asks for, so it does not return 0
        // here.
        text.resize(start + state_line_numbers_room + record.command.size());
        text.resize(start + format_state_line(line, text.data() + start, text.size() - start));
    }
    return text;
}

std::vector<StateRecord> parse_state_records(std::string_view text) {
    std::vector<StateRecord> records;
    // Counts the records read, not the lines passed, so damaged lines take no place from good
    // ones.
    while (!text.empty() && records.size() < most_state_lines) {
        const std::size_t end = text.find('\n');
        // A last line without its line end is dropped, as it may be only part of one.
        if (end == std::string_view::npos)
            break;
        StateLine line;
        // The command is copied into the record, so the records do not depend on the text once
        // they are returned.
        if (parse_state_line(text.substr(0, end), line))
            records.push_back({line.serial, line.size, line.modified, line.put_aside,
                               line.names_digest, std::string(line.command)});
        text.remove_prefix(end + 1);
    }
    return records;
}

std::uint64_t names_digest(const AreaKind& kind, const AreaFileContent& areas) {
    // Goes through the same sum as the freestanding build, so both get the same digest for the
    // same areas.
    return names_digest(kind, records_of(areas));
}

#endif
