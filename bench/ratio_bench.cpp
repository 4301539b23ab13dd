// Times SORT and MOVE against the floor of the same job on the same machine: one durable copy of
// the area file (cp FILE X, then sync X, timed as one job). Every run gets a fresh copy of its
// input, written and flushed to the disk before the clock starts; the tool and the floor take
// turns within a round, in the other order every other round, after a warm-up round; medians
// of the rounds are compared. Every timed result is checked byte for byte against a model of
// the command, so that a fast wrong answer cannot pass.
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

struct Finished {
    double milliseconds = 0;
};

pid_t spawn(const std::vector<std::string>& words, const std::string& ra) {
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
    pid_t child = -1;
    if (::posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(),
                       variables.data()) != 0)
        fail("cannot start " + words[0]);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

long wait_for(pid_t child, const std::string& what) {
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        fail(what + " failed");
    return usage.ru_maxrss;
}

// The jobs run one after the other, timed together.
Finished timed(const std::vector<std::vector<std::string>>& jobs, const std::string& ra) {
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<std::string>& job : jobs)
        wait_for(spawn(job, ra), job[0]);
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count()};
}

struct Case {
    std::string name;
    std::size_t record_size;
    std::size_t areas;
    std::vector<std::string> words;
    double limit;
    std::string input;
    std::string expected;
    fs::path folder;
    std::vector<double> tool_times;
    std::vector<double> floor_times;
    long peak_kib = 0;
};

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
    const long peak = wait_for(spawn(job, arguments[2]), "the tool");
    std::ofstream(arguments[3]) << peak;
    return 0;
}

void run_tool_once(const std::string& zelmor, Case& row, bool keep) {
    const fs::path area =
        row.folder / "host" / (row.record_size == message_record_size ? "MESSAGES.RA" : "FILES.RA");
    write_durably(area, row.input);
    fs::remove(row.folder / "host" /
               (row.record_size == message_record_size ? "MESSAGES.TMP" : "FILES.TMP"));
    std::vector<std::string> job = {zelmor};
    job.insert(job.end(), row.words.begin(), row.words.end());
    const Finished finished = timed({job}, (row.folder / "host").string());
    if (read_bytes(area) != row.expected)
        fail(row.name + ": the tool's result differs from the model");
    if (!keep)
        return;
    row.tool_times.push_back(finished.milliseconds);
    write_durably(area, row.input);
    row.peak_kib = std::max(row.peak_kib, measured_peak(zelmor, row));
}

void run_floor_once(Case& row, bool keep) {
    const fs::path source = row.folder / "SOURCE.RA";
    const fs::path copy = row.folder / "COPY.RA";
    write_durably(source, row.input);
    fs::remove(copy);
    const Finished finished =
        timed({{"cp", source.string(), copy.string()}, {"sync", copy.string()}}, "");
    if (read_bytes(copy) != row.input)
        fail(row.name + ": the floor's copy differs");
    if (keep)
        row.floor_times.push_back(finished.milliseconds);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<Case> cases(const fs::path& work) {
    std::vector<Case> rows = {
        {"MESSAGES SORT ALL", message_record_size, 65534, {"MESSAGES", "SORT", "ALL"}, 1.5},
        {"FILES SORT ALL", file_record_size, 65534, {"FILES", "SORT", "ALL"}, 1.5},
        {"MESSAGES MOVE 1 30000 30001",
         message_record_size,
         65534,
         {"MESSAGES", "MOVE", "1", "30000", "30001"},
         1.6},
        {"MESSAGES SORT ALL of 8192", message_record_size, 8192, {"MESSAGES", "SORT", "ALL"}, 0},
    };
    for (std::size_t index = 0; index < rows.size(); ++index) {
        Case& row = rows[index];
        row.input = area_file(row.record_size, row.areas);
        row.expected = row.words[1] == "SORT" ? sorted_model(row.input, row.record_size)
                                              : moved_model(row.input, row.record_size, 30000);
        row.folder = work / std::to_string(index);
        fs::create_directories(row.folder / "host");
    }
    return rows;
}

void print_results(const std::vector<Case>& rows, int rounds) {
    std::printf("medians of %d rounds, milliseconds\n", rounds);
    std::printf("  %-30s %9s %9s %7s\n", "command", "zelmor", "floor", "ratio");
    for (const Case& row : rows) {
        const double tool = median(row.tool_times);
        const double floor = median(row.floor_times);
        std::printf("  %-30s %9.2f %9.2f %7.2f", row.name.c_str(), tool, floor, tool / floor);
        if (row.limit > 0)
            std::printf("   limit %.1f: %s", row.limit,
                        tool / floor <= row.limit ? "within" : "OVER");
        std::printf("\n");
    }
    const double scaling = median(rows[0].tool_times) / median(rows[3].tool_times);
    std::printf("scaling of SORT ALL, 65534 / 8192 areas: %.2f   limit 9: %s\n", scaling,
                scaling <= 9 ? "within" : "OVER");
    const long limit_kib = static_cast<long>(rows[0].input.size() / 1024) + 8 * 1024;
    std::printf("peak memory of MESSAGES SORT ALL: %ld KiB   limit %ld KiB (file + 8 MiB): %s\n",
                rows[0].peak_kib, limit_kib, rows[0].peak_kib <= limit_kib ? "within" : "OVER");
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
    std::vector<Case> rows = cases(arguments[2]);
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
