// Times SORT, MOVE and AREAS against the floor of the same job on the same machine: for SORT and
// MOVE one durable copy of the area file (cp FILE X, then sync X, timed as one job), for AREAS a
// read of the area file through once and a plain copy of a file of the listing's size. Every run
// gets a fresh copy of its input, written and flushed to the disk before the clock starts; the tool
// and the floor take turns within a round, in the other order every other round, after a warm-up
// round; medians of the rounds are compared, of the wall time and of the processor time (user +
// system) of the jobs. Every timed result is checked byte for byte against a model of the command,
// so that a fast wrong answer cannot pass.
//
// Usage: zelmor_ratio_bench ZELMOR WORK_FOLDER [ROUNDS]
//
// The peak memory of a run is measured by a fresh, small copy of this program that starts the
// tool (zelmor_ratio_bench --peak RA COMMAND...): a child started from this large process would
// count this process's memory as its own.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t message_record_size = 224;
constexpr std::size_t file_record_size = 168;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "ratio_bench: %s\n", what.c_str());
    std::exit(1);
}

// Every area named, every name different, in mixed case and in no particular order.
std::string bench_name(std::size_t area) {
    static const char* const topics[] = {"General Chat", "local sales", "Zeta Net Echo",
                                         "Programming",  "games",       "HAM RADIO",
                                         "For Sale",     "unix users",  "Modems"};
    // An odd multiplier is a bijection on 16-bit numbers, so the names never repeat.
    const std::size_t key = area * 40503u % 65536u;
    return std::string(topics[key % 9]) + " " + std::to_string(key);
}

std::string area_file(std::size_t record_size, std::size_t count) {
    std::string file(record_size * count, '\0');
    for (std::size_t area = 1; area <= count; ++area) {
        char* record = file.data() + (area - 1) * record_size;
        for (std::size_t offset = 0; offset < record_size; ++offset)
            record[offset] = static_cast<char>((area * 131 + offset * 7) & 0xFF);
        const std::string name = bench_name(area);
        record[4] = static_cast<char>(name.size());
        std::memcpy(record + 5, name.data(), name.size());
    }
    return file;
}

std::string name_of(const std::string& record) {
    return record.substr(5, static_cast<unsigned char>(record[4]));
}

// The order SORT ALL gives unique names: A to Z as a to z, blanks as underscores, bytes
// unsigned, a name before the longer names it begins.
std::string sort_key(const std::string& record) {
    std::string key = name_of(record);
    for (char& letter : key) {
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
        if (letter == ' ')
            letter = '_';
    }
    return key;
}

std::vector<std::string> records_of(const std::string& file, std::size_t record_size) {
    std::vector<std::string> records;
    for (std::size_t start = 0; start < file.size(); start += record_size)
        records.push_back(file.substr(start, record_size));
    return records;
}

std::string sorted_model(const std::string& file, std::size_t record_size) {
    std::vector<std::string> records = records_of(file, record_size);
    std::stable_sort(
        records.begin(), records.end(), [](const std::string& first, const std::string& second) {
            const std::string a = sort_key(first);
            const std::string b = sort_key(second);
            return std::lexicographical_compare(
                a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                });
        });
    std::string sorted;
    for (const std::string& record : records)
        sorted += record;
    return sorted;
}

// MOVE 1 U U+1: the block's old places become empty copies of the last area, the block follows
// them, and the rest of the file stays where it was.
std::string moved_model(const std::string& file, std::size_t record_size, std::size_t upper) {
    std::string blank = file.substr(file.size() - record_size);
    blank[4] = '\0';
    std::string moved;
    for (std::size_t area = 1; area <= upper; ++area)
        moved += blank;
    moved += file.substr(0, upper * record_size);
    moved += file.substr(2 * upper * record_size);
    return moved;
}

// AREAS: a line "number name" with DOS line ends for every named area, none for an empty one.
// The bench's names hold no line feeds, so none needs a carriage return of its own.
std::string listing_model(const std::string& file, std::size_t record_size) {
    const std::vector<std::string> records = records_of(file, record_size);
    std::string listing;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const std::string name = name_of(records[index]);
        if (!name.empty())
            listing += std::to_string(index + 1) + " " + name + "\r\n";
    }
    return listing;
}

std::string read_bytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Written and flushed to the disk, so that the timed job finds it as a host's file would be.
void write_durably(const fs::path& path, const std::string& bytes) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0 ||
        ::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(descriptor) != 0 || ::close(descriptor) != 0)
        fail("cannot write " + path.string());
}

// The processors this process may use: the tool shares its work out by what it finds, so the
// figures depend on it, and a container or taskset can make it fewer than are online.
std::vector<std::size_t> usable_processors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        fail("cannot read the processors this process may use");
    std::vector<std::size_t> processors;
    for (std::size_t processor = 0; processor < CPU_SETSIZE; ++processor)
        if (CPU_ISSET(processor, &allowed))
            processors.push_back(processor);
    return processors;
}

struct Finished {
    double milliseconds = 0;
    // User and system time of the jobs: threads can hide work from the wall clock, and a busy
    // host pays for all of it.
    double processor_milliseconds = 0;
};

double milliseconds_of(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

// Started with nothing of this process's environment but RA and PATH, and in FOLDER when one is
// given (AREAS writes its listing in the current folder).
pid_t spawn(const std::vector<std::string>& words, const std::string& ra,
            const fs::path& folder = {}) {
    std::vector<std::string> environment = {"RA=" + ra, "PATH=/usr/bin:/bin"};
    std::vector<char*> arguments;
    for (const std::string& word : words)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    std::vector<char*> variables;
    for (const std::string& variable : environment)
        variables.push_back(const_cast<char*>(variable.c_str()));
    variables.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!folder.empty() && ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) != 0)
        fail("cannot start " + words[0] + " in " + folder.string());
    pid_t child = -1;
    if (::posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(),
                       variables.data()) != 0)
        fail("cannot start " + words[0]);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

rusage wait_for(pid_t child, const std::string& what) {
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        fail(what + " failed");
    return usage;
}

// The jobs run one after the other, timed together.
Finished timed(const std::vector<std::vector<std::string>>& jobs, const std::string& ra,
               const fs::path& folder = {}) {
    ::sync();
    Finished finished;
    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<std::string>& job : jobs) {
        const rusage usage = wait_for(spawn(job, ra, folder), job[0]);
        finished.processor_milliseconds +=
            milliseconds_of(usage.ru_utime) + milliseconds_of(usage.ru_stime);
    }
    const auto end = std::chrono::steady_clock::now();
    finished.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    return finished;
}

struct Case {
    std::string name;
    std::size_t record_size;
    std::size_t areas;
    std::vector<std::string> words;
    // Limits of the wall-time and the processor-time ratio; 0 is none.
    double limit = 0;
    double processor_limit = 0;
    // Words before the tool's, such as taskset's.
    std::vector<std::string> launcher;
    bool peak_watched = false;
    std::string input;
    std::string expected;
    // The floor copies this, and flushes the copy unless the command leaves its result unflushed.
    std::string floor_input;
    bool floor_syncs = true;
    fs::path folder;
    std::vector<Finished> tool_runs;
    std::vector<Finished> floor_runs;
    long peak_kib = 0;
};

bool lists(const Case& row) {
    return row.words[1] == "AREAS";
}

fs::path area_path(const Case& row) {
    return row.folder / "host" /
           (row.record_size == message_record_size ? "MESSAGES.RA" : "FILES.RA");
}

// Where the command leaves what the model is checked against: the listing in the folder the tool
// runs in, or the area file.
fs::path result_path(const Case& row) {
    if (lists(row))
        return row.folder / "work" /
               (row.record_size == message_record_size ? "MAREAS.RA" : "FAREAS.RA");
    return area_path(row);
}

fs::path self_path;

// The peak of one untimed run, from a small process of its own.
long measured_peak(const std::string& zelmor, const Case& row) {
    const fs::path peak_file = row.folder / "peak";
    std::vector<std::string> job = {self_path.string(), "--peak", (row.folder / "host").string(),
                                    peak_file.string(), zelmor};
    job.insert(job.end(), row.words.begin(), row.words.end());
    wait_for(spawn(job, ""), "the peak measurement");
    return std::atol(read_bytes(peak_file).c_str());
}

int measure_peak(int argument_count, char** arguments) {
    std::vector<std::string> job(arguments + 4, arguments + argument_count);
    const long peak = wait_for(spawn(job, arguments[2]), "the tool").ru_maxrss;
    std::ofstream(arguments[3]) << peak;
    return 0;
}

// Every timed run starts with no kept states, as the first change of a host does: the states
// earlier rounds kept would otherwise pile up to a full history, which the runs would not share.
void remove_history(const fs::path& area) {
    fs::remove(fs::path(area).replace_extension(".TMP"));
    fs::remove(fs::path(area).replace_extension(".HIS"));
    for (int state = 2; state <= 10; ++state) {
        const std::string extension = state < 10 ? ".T0" + std::to_string(state) : ".T10";
        fs::remove(fs::path(area).replace_extension(extension));
    }
}

void run_tool_once(const std::string& zelmor, Case& row, bool keep) {
    const fs::path area = area_path(row);
    write_durably(area, row.input);
    remove_history(area);
    // The floor writes a new file too, so the listing must not be there already.
    if (lists(row))
        fs::remove(result_path(row));
    std::vector<std::string> job = row.launcher;
    job.push_back(zelmor);
    job.insert(job.end(), row.words.begin(), row.words.end());
    const Finished finished = timed({job}, (row.folder / "host").string(), row.folder / "work");
    if (read_bytes(result_path(row)) != row.expected)
        fail(row.name + ": the tool's result differs from the model");
    if (lists(row) && read_bytes(area) != row.input)
        fail(row.name + ": AREAS changed the area file");
    if (!keep)
        return;
    row.tool_runs.push_back(finished);
    if (!row.peak_watched)
        return;
    write_durably(area, row.input);
    remove_history(area);
    row.peak_kib = std::max(row.peak_kib, measured_peak(zelmor, row));
}

void run_floor_once(Case& row, bool keep) {
    const fs::path source = row.folder / "SOURCE.RA";
    const fs::path copy = row.folder / "COPY.RA";
    write_durably(source, row.floor_input);
    fs::remove(copy);
    std::vector<std::vector<std::string>> jobs;
    // AREAS reads the area file through once before it writes the listing; so does its floor.
    if (lists(row)) {
        const fs::path area = row.folder / "AREA.RA";
        write_durably(area, row.input);
        jobs.push_back({"dd", "if=" + area.string(), "of=/dev/null", "bs=1M", "status=none"});
    }
    jobs.push_back({"cp", source.string(), copy.string()});
    if (row.floor_syncs)
        jobs.push_back({"sync", copy.string()});
    const Finished finished = timed(jobs, "");
    if (read_bytes(copy) != row.floor_input)
        fail(row.name + ": the floor's copy differs");
    if (keep)
        row.floor_runs.push_back(finished);
}

double median(const std::vector<Finished>& runs, double Finished::*figure) {
    std::vector<double> values;
    for (const Finished& run : runs)
        values.push_back(run.*figure);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<Case> case_table() {
    const std::vector<std::string> sort_all = {"MESSAGES", "SORT", "ALL"};
    // The first processor this process may use, which is processor 0 unless a container or
    // taskset has taken it away.
    const std::string pinned = std::to_string(usable_processors().front());
    return {
        {.name = "MESSAGES SORT ALL",
         .record_size = message_record_size,
         .areas = 65534,
         .words = sort_all,
         .limit = 1.15,
         .processor_limit = 2.75,
         .peak_watched = true},
        {.name = "MESSAGES SORT ALL, 1 processor",
         .record_size = message_record_size,
         .areas = 65534,
         .words = sort_all,
         .limit = 1.4,
         .launcher = {"taskset", "-c", pinned}},
        {.name = "FILES SORT ALL",
         .record_size = file_record_size,
         .areas = 65534,
         .words = {"FILES", "SORT", "ALL"},
         .limit = 1.2,
         .processor_limit = 2.75,
         .peak_watched = true},
        {.name = "MESSAGES MOVE 1 30000 30001",
         .record_size = message_record_size,
         .areas = 65534,
         .words = {"MESSAGES", "MOVE", "1", "30000", "30001"},
         .limit = 0.95},
        {.name = "MESSAGES SORT ALL of 8192",
         .record_size = message_record_size,
         .areas = 8192,
         .words = sort_all},
        {.name = "MESSAGES AREAS",
         .record_size = message_record_size,
         .areas = 65534,
         .words = {"MESSAGES", "AREAS"},
         .limit = 1.2},
    };
}

std::vector<Case> cases(const fs::path& work) {
    std::vector<Case> rows = case_table();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        Case& row = rows[index];
        row.input = area_file(row.record_size, row.areas);
        if (row.words[1] == "SORT")
            row.expected = sorted_model(row.input, row.record_size);
        else if (row.words[1] == "MOVE")
            row.expected = moved_model(row.input, row.record_size, 30000);
        else
            row.expected = listing_model(row.input, row.record_size);
        // AREAS does not flush its listing, so neither does its floor.
        row.floor_input = lists(row) ? row.expected : row.input;
        row.floor_syncs = !lists(row);
        row.folder = work / std::to_string(index);
        fs::create_directories(row.folder / "host");
        fs::create_directories(row.folder / "work");
    }
    return rows;
}

const Case& row_named(const std::vector<Case>& rows, const std::string& name) {
    for (const Case& row : rows)
        if (row.name == name)
            return row;
    fail("no row " + name);
}

void print_processors() {
    std::printf("processors: %zu this process may use (sched_getaffinity), %ld online\n",
                usable_processors().size(), ::sysconf(_SC_NPROCESSORS_ONLN));
}

// The medians of one figure, their ratio, and the limit with the verdict where there is one, as
// a column of one width whatever it holds.
std::string ratio_column(const Case& row, double Finished::*figure, double limit) {
    const double tool = median(row.tool_runs, figure);
    const double floor = median(row.floor_runs, figure);
    const double ratio = tool / floor;
    char text[96];
    if (limit > 0)
        std::snprintf(text, sizeof text, " %8.2f %8.2f %6.2f  %4.2f %-6s", tool, floor, ratio,
                      limit, ratio <= limit ? "within" : "OVER");
    else
        std::snprintf(text, sizeof text, " %8.2f %8.2f %6.2f  %11s", tool, floor, ratio, "");
    return text;
}

void print_table(const std::vector<Case>& rows, int rounds) {
    std::printf("medians of %d rounds, milliseconds; processor time is user + system of the "
                "jobs\n",
                rounds);
    std::printf("  %-30s %-38s %s\n", "", "wall time", "processor time");
    std::printf("  %-30s %8s %8s %6s  %-11s %8s %8s %6s  %s\n", "command", "zelmor", "floor",
                "ratio", "limit", "zelmor", "floor", "ratio", "limit");
    for (const Case& row : rows) {
        char name[64];
        std::snprintf(name, sizeof name, "  %-30s", row.name.c_str());
        std::string line =
            name + ratio_column(row, &Finished::milliseconds, row.limit) +
            ratio_column(row, &Finished::processor_milliseconds, row.processor_limit);
        line.erase(line.find_last_not_of(' ') + 1);
        std::printf("%s\n", line.c_str());
    }
}

void print_results(const std::vector<Case>& rows, int rounds) {
    print_table(rows, rounds);
    const double scaling =
        median(row_named(rows, "MESSAGES SORT ALL").tool_runs, &Finished::milliseconds) /
        median(row_named(rows, "MESSAGES SORT ALL of 8192").tool_runs, &Finished::milliseconds);
    std::printf("scaling of SORT ALL, 65534 / 8192 areas: %.2f   limit 9: %s\n", scaling,
                scaling <= 9 ? "within" : "OVER");
    constexpr double limit_mib = 20;
    for (const Case& row : rows) {
        if (!row.peak_watched)
            continue;
        const double peak_mib = static_cast<double>(row.peak_kib) / 1024;
        std::printf("peak memory of %s: %.1f MiB   limit %.0f MiB: %s\n", row.name.c_str(),
                    peak_mib, limit_mib, peak_mib <= limit_mib ? "within" : "OVER");
    }
}

} // namespace

int main(int argument_count, char** arguments) {
    self_path = fs::canonical("/proc/self/exe");
    if (argument_count > 4 && std::string(arguments[1]) == "--peak")
        return measure_peak(argument_count, arguments);
    if (argument_count < 3)
        fail("usage: zelmor_ratio_bench ZELMOR WORK_FOLDER [ROUNDS]");
    const std::string zelmor = fs::absolute(arguments[1]).string();
    const int rounds = argument_count > 3 ? std::atoi(arguments[3]) : 9;
    if (rounds < 1)
        fail("the rounds must be at least 1");
    print_processors();
    // Absolute, since the tool runs in a folder of its own and RA must name the same place.
    std::vector<Case> rows = cases(fs::absolute(arguments[2]));
    for (int round = 0; round <= rounds; ++round) {
        const bool keep = round > 0;
        for (Case& row : rows) {
            if (round % 2 == 0) {
                run_tool_once(zelmor, row, keep);
                run_floor_once(row, keep);
            } else {
                run_floor_once(row, keep);
                run_tool_once(zelmor, row, keep);
            }
        }
    }
    print_results(rows, rounds);
    return 0;
}
