// Reading and writing the history's index on DOS, a DOS call for the whole of it each way.
#include "dos/engine/history_index.h"

#include "dos/engine/area_folder.h"
#include "platform/dos/dos_report.h"

namespace {
// The lines the index holds take a few KiB; the rest of a larger index is not read.
constexpr uint16_t index_read_room = 8 * 1024;
constexpr uint16_t index_write_room = index_read_room + 512;
constexpr size_t line_room = 256;
} // namespace

// Each word is mixed in by a multiply, so that the sum tells apart states that differ only in
// the order of their records, which a plain sum of the words would not. In DOSBox a multiply
// costs one instruction like an add, and no order-sensitive mix takes fewer than the word's
// two (bring it in, mix it), so a cheaper mix would gain nothing there.
constexpr uint32_t content_sum_factor = 0x01000193u;

static uint32_t add_word(uint32_t sum, uint32_t word) {
    return (sum ^ word) * content_sum_factor;
}

// The bytes after the last whole word, as a word of their own.
static uint32_t add_last_bytes(uint32_t sum, const unsigned char* letters, size_t count) {
    uint32_t word = 0;
    for (size_t part = 0; part < count; ++part)
        word |= static_cast<uint32_t>(letters[part]) << (8 * part);
    return add_word(sum, word);
}

uint32_t add_to_content_sum(uint32_t sum, const void* bytes, size_t size) {
    const auto* letters = static_cast<const unsigned char*>(bytes);
    size_t at = 0;
    for (; at + 4 <= size; at += 4) {
        uint32_t word = 0;
        __builtin_memcpy(&word, letters + at, 4);
        sum = add_word(sum, word);
    }
    return at == size ? sum : add_last_bytes(sum, letters + at, size - at);
}

// The words read where they lie, through FS, four a turn of the loop: a file of 65,534 message
// areas is 3.7 million words, and each instruction saved a word is about 37 ms in DOSBox.
static uint32_t add_window_to_sum(uint32_t sum, const FarWindowByte* bytes, uint16_t size) {
    const auto* words = reinterpret_cast<const FarWindowWord*>(bytes);
    uint16_t left = size / 4;
    for (; left >= 4; left = static_cast<uint16_t>(left - 4), words += 4)
        sum = add_word(add_word(add_word(add_word(sum, words[0]), words[1]), words[2]), words[3]);
    for (; left > 0; --left, ++words)
        sum = add_word(sum, *words);
    if (size % 4 == 0)
        return sum;
    unsigned char last[4];
    for (uint16_t part = 0; part < size % 4; ++part)
        last[part] = reinterpret_cast<const FarWindowByte*>(words)[part];
    return add_last_bytes(sum, last, size % 4);
}

uint32_t add_far_to_content_sum(uint32_t sum, uint16_t segment, uint32_t size) {
    // Windows of whole words, so that only the last can end in part of one.
    constexpr uint16_t window = 0xFFF0;
    for (uint32_t done = 0; done < size; done += window) {
        const uint16_t length = size - done < window ? static_cast<uint16_t>(size - done) : window;
        sum = add_window_to_sum(sum, open_far_window(far_address(segment, done), length), length);
    }
    return sum;
}

// Days from 1970-01-01 of a date of the Gregorian calendar from March 1 of year 0 on, and
// back: DOS's dates start in 1980, so every number fits 32 bits.
static uint32_t days_of_date(uint32_t year, uint32_t month, uint32_t day) {
    year -= month <= 2 ? 1 : 0;
    const uint32_t of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    return year * 365 + year / 4 - year / 100 + year / 400 + of_year - 719468;
}

int64_t seconds_now() {
    const DosClock clock = dos_clock();
    const uint32_t days = days_of_date(clock.year, clock.month, clock.day);
    return int64_t{days} * 86400 + clock.hour * 3600 + clock.minute * 60 + clock.second;
}

static void write_two_digits(TextWriter& writer, uint32_t value, TextView before) {
    write_text(writer, before);
    if (value < 10)
        write_text(writer, "0");
    write_number(writer, value);
}

// A time before 1970 or past 2106 is no time DOS's clock gives, and is shown as 1970.
void write_clock_time(TextWriter& writer, int64_t seconds) {
    const uint32_t time = seconds < 0 || seconds > 0xFFFFFFFF ? 0 : static_cast<uint32_t>(seconds);
    const uint32_t days = time / 86400 + 719468;
    const uint32_t era = days / 146097;
    const uint32_t of_era = days - era * 146097;
    const uint32_t years = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
    const uint32_t of_year = of_era - (365 * years + years / 4 - years / 100);
    const uint32_t shifted_month = (5 * of_year + 2) / 153;
    const uint32_t day = of_year - (153 * shifted_month + 2) / 5 + 1;
    const uint32_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const uint32_t of_day = time % 86400;
    write_number(writer, years + era * 400 + (month <= 2 ? 1 : 0));
    write_two_digits(writer, month, "-");
    write_two_digits(writer, day, "-");
    write_two_digits(writer, of_day / 3600, " ");
    write_two_digits(writer, of_day / 60 % 60, ":");
    write_two_digits(writer, of_day % 60, ":");
}

// MESSAGES.HIS, and MESSAGES.ZHI, under which it is written.
static void index_path(const AreaKind& kind, char* path) {
    system_file_path(index_name(kind).text(), path, path_room);
}

static void private_index_path(const AreaKind& kind, char* path) {
    ShortName name = index_name(kind);
    const char letters[] = {'Z', 'H', 'I'};
    for (size_t letter = 0; letter < 3; ++letter)
        name.letters[name.length - 3 + letter] = letters[letter];
    system_file_path(name.text(), path, path_room);
}

static void warn_index(const AreaKind& kind, IndexTrouble trouble, DosError error) {
    MessageText message;
    add_written(message, [&](TextWriter& writer) { write_index_warning(writer, kind, trouble); });
    add(message, ": ");
    add(message, dos_error_text(error));
    warn(message.bytes);
}

static DosError open_index(const AreaKind& kind, DosHandle& file) {
    char path[path_room];
    index_path(kind, path);
    DosError error = dos_open(path, OpenAccess::Read, OpenSharing::DenyWrite, file);
    if (error != DosError::FileNotFound)
        return error;
    private_index_path(kind, path);
    return dos_open(path, OpenAccess::Read, OpenSharing::DenyWrite, file);
}

void read_history_index(const AreaKind& kind, IndexText& index, uint16_t block) {
    index = IndexText{};
    index.segment = block;
    DosHandle file = 0;
    DosError error = open_index(kind, file);
    if (error == DosError::FileNotFound)
        return;
    // Only a file that opened is closed: handle 0 is the standard input.
    if (error == DosError::None) {
        uint16_t largest = 0;
        if (block == 0)
            error = dos_allocate(index_read_room / 16, index.segment, largest);
        if (error == DosError::None)
            error = dos_read_far(file, {index.segment, 0}, index_read_room, index.size);
        (void)dos_close(file);
    }
    if (error != DosError::None) {
        index.size = 0;
        warn_index(kind, IndexTrouble::NotRead, error);
    }
}

// The line that starts at `start` into `line`, without its line end; where the next one starts.
// A line too long for the room, or one the index's end cuts off, comes back empty.
static uint16_t next_line(const IndexText& index, uint16_t start, char* line, size_t& length) {
    length = 0;
    uint16_t at = start;
    while (at < index.size && far_read_byte({index.segment, at}) != '\n')
        ++at;
    if (at < index.size && at - start < line_room)
        length = at - start;
    far_copy_in(line, {index.segment, start}, static_cast<uint16_t>(length));
    return static_cast<uint16_t>(at + 1);
}

static bool same_state(const StateLine& first, const StateLine& second, ContentMatch match) {
    return (match == ContentMatch::Ignored || first.serial == second.serial) &&
           first.size == second.size && first.modified == second.modified;
}

bool find_state_line(const IndexText& index, const StateLine& state, ContentMatch match,
                     StateLine& line, char* command, size_t room) {
    char text[line_room];
    size_t count = 0;
    for (uint16_t start = 0; start < index.size && count < most_state_lines; ++count) {
        size_t length = 0;
        start = next_line(index, start, text, length);
        if (!parse_state_line({text, length}, line) || !same_state(line, state, match))
            continue;
        zero_ended(line.command, command, room);
        line.command = {command, smaller(line.command.size(), room - 1)};
        return true;
    }
    return false;
}

namespace {
// The size and date of each state that stands, newest first, as the index's lines name them;
// the sum of its bytes only where those do not tell it.
struct StandingState {
    StateLine line;
    size_t number = 0;
};

struct StandingStates {
    StandingState states[kept_state_count];
    size_t count = 0;
};
} // namespace

static void read_standing_states(const AreaKind& kind, StandingStates& standing) {
    for (size_t number = 1; number <= kept_state_count; ++number) {
        char path[path_room];
        system_file_path(state_name(kind, number).text(), path, sizeof path);
        DosHandle file = 0;
        if (dos_open(path, OpenAccess::Read, OpenSharing::DenyWrite, file) != DosError::None)
            continue;
        uint32_t size = 0;
        uint32_t stamp = 0;
        const bool told = dos_file_size(file, size) == DosError::None &&
                          dos_file_stamp(file, stamp) == DosError::None;
        (void)dos_close(file);
        if (!told)
            continue;
        StandingState& state = standing.states[standing.count++];
        state.line.size = size;
        state.line.modified = stamp;
        state.number = number;
    }
}

namespace {
// The piece a state's bytes are read into for their sum: the rest of the block the index is
// made in, a multiple of four bytes long.
struct SumPiece {
    uint16_t segment = 0;
    uint16_t size = 0;
};
SumPiece sum_piece;
} // namespace

// The sum of a state's bytes, read in pieces; 0, which no line names, where it cannot be read.
static uint32_t read_state_sum(const AreaKind& kind, size_t number, uint32_t size) {
    char path[path_room];
    system_file_path(state_name(kind, number).text(), path, sizeof path);
    DosHandle file = 0;
    if (dos_open(path, OpenAccess::Read, OpenSharing::DenyWrite, file) != DosError::None)
        return 0;
    uint32_t sum = content_sum_start;
    for (uint32_t done = 0; done < size;) {
        uint16_t got = 0;
        if (dos_read_far(file, {sum_piece.segment, 0}, sum_piece.size, got) != DosError::None ||
            got == 0) {
            sum = 0;
            break;
        }
        sum = add_far_to_content_sum(sum, sum_piece.segment, got);
        done += got;
    }
    (void)dos_close(file);
    return sum;
}

// Whether the state cannot be told by its size and date alone: another state that stands, or a
// line of a different sum, has the same.
static bool needs_sum(const IndexText& old, const StandingStates& standing,
                      const StandingState& state) {
    for (size_t other = 0; other < standing.count; ++other) {
        const StandingState& each = standing.states[other];
        if (each.number != state.number && same_state(each.line, state.line, ContentMatch::Ignored))
            return true;
    }
    char text[line_room];
    bool any = false;
    uint64_t serial = 0;
    for (uint16_t at = 0; at < old.size;) {
        size_t length = 0;
        at = next_line(old, at, text, length);
        StateLine line;
        if (!parse_state_line({text, length}, line) ||
            !same_state(line, state.line, ContentMatch::Ignored))
            continue;
        if (any && line.serial != serial)
            return true;
        any = true;
        serial = line.serial;
    }
    return false;
}

// The first line that names the state, by its size and date, and by the sum of its bytes where
// those do not tell it; its bytes in the old index, [start, end).
static bool find_line_of(const AreaKind& kind, const IndexText& old, const StandingStates& standing,
                         StandingState& state, uint16_t& start, uint16_t& end) {
    const ContentMatch match =
        needs_sum(old, standing, state) ? ContentMatch::Compared : ContentMatch::Ignored;
    if (match == ContentMatch::Compared)
        state.line.serial =
            read_state_sum(kind, state.number, static_cast<uint32_t>(state.line.size));
    char text[line_room];
    for (uint16_t at = 0; at < old.size;) {
        size_t length = 0;
        start = at;
        at = next_line(old, at, text, length);
        StateLine line;
        end = at;
        if (parse_state_line({text, length}, line) && same_state(line, state.line, match))
            return true;
    }
    return false;
}

static void copy_line_of(const AreaKind& kind, const IndexText& old, const StandingStates& standing,
                         StandingState& state, uint16_t segment, uint16_t& made) {
    uint16_t start = 0;
    uint16_t end = 0;
    if (!find_line_of(kind, old, standing, state, start, end) ||
        made + (end - start) > index_write_room)
        return;
    char text[line_room + 1];
    far_copy_in(text, {old.segment, start}, static_cast<uint16_t>(end - start));
    text[end - start - 1] = '\n';
    far_copy_out({segment, made}, text, static_cast<uint16_t>(end - start));
    made = static_cast<uint16_t>(made + (end - start));
}

// The new index's text: the newest line, then the line of each state that stands, the one
// about to fall off the end too, as the host build writes it.
static uint16_t make_index_text(const AreaKind& kind, const IndexText& old, const StateLine& newest,
                                uint16_t segment) {
    char text[line_room + state_line_numbers_room];
    const size_t length = format_state_line(newest, text, sizeof text);
    far_copy_out({segment, 0}, text, static_cast<uint16_t>(length));
    uint16_t made = static_cast<uint16_t>(length);
    StandingStates standing;
    read_standing_states(kind, standing);
    for (size_t index = 0; index < standing.count; ++index)
        copy_line_of(kind, old, standing, standing.states[index], segment, made);
    return made;
}

static DosError write_index_file(const char* path, uint16_t segment, uint16_t size) {
    DosHandle file = 0;
    if (const DosError error = dos_create(path, file); error != DosError::None)
        return error;
    uint16_t written = 0;
    DosError error = dos_write_far(file, {segment, 0}, size, written);
    if (error == DosError::None && written != size)
        error = DosError::DiskFull;
    if (error == DosError::None)
        error = dos_commit(file);
    const DosError closed = dos_close(file);
    return error != DosError::None ? error : closed;
}

// The old index goes before the new one takes its name, since DOS's rename replaces no file;
// a run stopped between the two leaves the new one whole under its private name, which the
// next reading takes. The index is the tool's own, read-only or not.
static DosError put_index_in_place(const AreaKind& kind, const char* made) {
    char path[path_room];
    index_path(kind, path);
    const DosError removed = dos_delete_whatever_attributes(path);
    if (removed != DosError::None && removed != DosError::FileNotFound)
        return removed;
    return dos_rename(made, path);
}

void record_old_content(const AreaKind& kind, const StateLine& newest, uint16_t block,
                        uint16_t block_size) {
    IndexText old;
    read_history_index(kind, old, block);
    const auto segment = static_cast<uint16_t>(block + index_read_room / 16);
    constexpr uint16_t index_rooms = index_read_room + index_write_room;
    sum_piece = {static_cast<uint16_t>(block + index_rooms / 16),
                 static_cast<uint16_t>((block_size - index_rooms) & ~3u)};
    const uint16_t size = make_index_text(kind, old, newest, segment);
    char made[path_room];
    private_index_path(kind, made);
    if (const DosError error = write_index_file(made, segment, size); error != DosError::None) {
        (void)dos_delete(made);
        return warn_index(kind, IndexTrouble::NotWritten, error);
    }
    // Once written whole, the new index stays under its private name where it cannot take the
    // index's.
    if (const DosError error = put_index_in_place(kind, made); error != DosError::None)
        warn_index(kind, IndexTrouble::NotWritten, error);
}

StateLine old_content_line(DosHandle file, uint32_t sum, uint32_t size, TextView command) {
    uint32_t stamp = 0;
    (void)dos_file_stamp(file, stamp);
    StateLine line;
    line.serial = sum;
    line.size = size;
    line.modified = stamp;
    line.put_aside = seconds_now();
    line.command = command;
    return line;
}
