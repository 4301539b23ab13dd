// Times the DOS build in DOSBox against its floor, FLOOR.EXE (dos/bench/floor.cpp: the area file
// read in pieces of 32 KiB and copied durably in pieces of 32 KiB), all in ONE DOSBox session:
// SORT ALL and MOVE 1 30000 30001 of 65,534 message areas, AREAS of them to the listing file and
// to NUL, and SORT ALL and a MOVE of the same share of a small file (the "stand-in" rows, once
// the largest file SORT and MOVE took, now what a host without XMS keeps), against a floor of
// the same file: there the run's fixed costs weigh most. The rows take turns within a round, in the
// other order every other round, after a warm-up round that is not counted; every SORT and MOVE
// gets a fresh copy of its file, in a folder of its own, written and flushed before the session.
//
// The clock is the host's, not DOS's: DOSBox's tick counts follow its emulated time, which falls
// behind the wall clock while DOSBox works on a file call. The launcher creates each run's file
// for standard error just before it starts the program and closes it just after the program
// ends, and DOSBox creates and closes the host's file at once; a thread of this program waits for
// those two events (inotify) and takes the time of each. A run's time is thus its EXEC, the
// program's run and its end, with two of the launcher's DOS calls.
//
// Every result is checked against the host build's run of the same command on a copy of the same
// file: a run ended with status 0 must leave the same area file, and AREAS the same listing
// file. A run refused (status 1) must leave its area file as it was, byte for byte; it is
// reported as refused, with its words, and has no ratio.
//
// Usage: zelmor_dos_bench DOSBOX DOS_BUILD ZELMOR WORK_FOLDER [ROUNDS] [SMALL_AREAS]
#include "tests/support/dosbox_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t message_record_size = 224;
constexpr std::size_t full_areas = 65534;
// A message area file of a size SORT and MOVE take without XMS, under the launcher too.
constexpr std::size_t default_small_areas = 1750;
constexpr int default_rounds = 7;
// DOSBox's cycles=max, which the tests use, changes the emulated processor's speed as it goes, by
// what the host gave it over the last quarter second or so: a run after one that left it slow
// took up to twice as long as the same run after another. A fixed speed that the host keeps up
// with even when busy makes each run take the same time, whatever came before it.
constexpr const char* default_cycles = "fixed 100000";
// A session that hangs is killed; a full round takes under a minute even on a busy machine.
constexpr double session_seconds_per_round = 240;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "dos_bench: %s\n", what.c_str());
    std::exit(1);
}

// Every area named, every name different, in mixed case and in no particular order: the host
// benchmark's names.
std::string bench_name(std::size_t area) {
    static const char* const topics[] = {"General Chat", "local sales", "Zeta Net Echo",
                                         "Programming",  "games",       "HAM RADIO",
                                         "For Sale",     "unix users",  "Modems"};
    const std::size_t key = area * 40503u % 65536u;
    return std::string(topics[key % 9]) + " " + std::to_string(key);
}

std::string area_file(std::size_t count) {
    std::string file(message_record_size * count, '\0');
    for (std::size_t area = 1; area <= count; ++area) {
        char* record = file.data() + (area - 1) * message_record_size;
        for (std::size_t offset = 0; offset < message_record_size; ++offset)
            record[offset] = static_cast<char>((area * 131 + offset * 7) & 0xFF);
        const std::string name = bench_name(area);
        record[4] = static_cast<char>(name.size());
        std::memcpy(record + 5, name.data(), name.size());
    }
    return file;
}

std::string read_bytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream.flush())
        fail("cannot write " + path.string());
}

// Whether a row's runs read one folder's area file in place or each a fresh copy of its own.
enum class Input { InPlace, FreshCopy };
// Where a run's standard output goes.
enum class Output { OwnFile, Nul };

// What a row times: a program with its words, where, and on which file.
struct Row {
    std::string label;
    std::string program = "Y:\\ZELMOR.EXE";
    std::string tail;
    // The system folder's name under R:, or its stem where each round has a copy of its own
    // (R:\BS01, R:\BS02, ...).
    std::string folder = "BIG";
    Input input = Input::InPlace;
    std::size_t areas = 0;
    Output output = Output::OwnFile;
    // The working folder under W:, where AREAS writes its listing.
    std::string work = "";
    // The row whose median this row's is set against, and the limit of the ratio (0: none).
    int floor_row = -1;
    double limit = 0;
};

// The small file's MOVE moves the same share of it as MOVE 1 30000 30001 moves of the full
// one: a block of nearly half the file, past itself.
std::string scaled_move(std::size_t areas) {
    const std::size_t upper = areas * 30000 / full_areas;
    return " MESSAGES MOVE 1 " + std::to_string(upper) + " " + std::to_string(upper + 1);
}

// The floors are rows 0 and 5.
std::vector<Row> bench_rows(std::size_t small) {
    const std::string full = "65,534";
    const std::string part = std::to_string(small);
    const std::string move = scaled_move(small);
    const auto fresh = Input::FreshCopy;
    return {
        {.label = "FLOOR: copy of " + full + " message areas",
         .program = "Y:\\FLOOR.EXE",
         .areas = full_areas},
        {.label = "MESSAGES SORT ALL, " + full,
         .tail = " MESSAGES SORT ALL",
         .folder = "BS",
         .input = fresh,
         .areas = full_areas,
         .floor_row = 0,
         .limit = 3},
        {.label = "MESSAGES MOVE 1 30000 30001, " + full,
         .tail = " MESSAGES MOVE 1 30000 30001",
         .folder = "BM",
         .input = fresh,
         .areas = full_areas,
         .floor_row = 0,
         .limit = 1.5},
        {.label = "MESSAGES AREAS (listing file), " + full,
         .tail = " MESSAGES AREAS",
         .areas = full_areas,
         .work = "LIST",
         .floor_row = 0,
         .limit = 1},
        {.label = "MESSAGES AREAS - > NUL, " + full,
         .tail = " MESSAGES AREAS -",
         .areas = full_areas,
         .output = Output::Nul,
         .floor_row = 0,
         .limit = 1},
        {.label = "FLOOR: copy of " + part + " message areas",
         .program = "Y:\\FLOOR.EXE",
         .folder = "SMALL",
         .areas = small},
        {.label = "stand-in: MESSAGES SORT ALL, " + part,
         .tail = " MESSAGES SORT ALL",
         .folder = "SS",
         .input = fresh,
         .areas = small,
         .floor_row = 5,
         .limit = 3},
        {.label = "stand-in:" + move + ", " + part,
         .tail = move,
         .folder = "SM",
         .input = fresh,
         .areas = small,
         .floor_row = 5,
         .limit = 1.5},
        {.label = "ZELMOR.EXE's start-up (no words: its usage)"},
    };
}

// The folder's name under R: for a round (0 is the warm-up).
std::string folder_of(const Row& row, int round) {
    if (row.input == Input::InPlace)
        return row.folder;
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d", row.folder.c_str(), round);
    return name;
}

struct Run {
    int row = 0;
    int round = 0;
};

struct Place {
    fs::path runner;  // Y: the programs, the jobs and what the runs leave
    fs::path systems; // R: the system folders
    fs::path work;    // W: the working folders
};

// The jobs in the launcher's words (dos/launcher/launcher.cpp), and which run each one is.
std::string job_file(const std::vector<Row>& rows, const std::vector<Run>& runs) {
    std::string text = "S Y:\\STATUS.TXT\n";
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const Row& row = rows[static_cast<std::size_t>(runs[index].row)];
        const std::string number = std::to_string(index + 1);
        text += "J " + number + "\nP " + row.program + "\nD W:\\" + row.work + "\nT " + row.tail +
                "\nE RA=R:\\" + folder_of(row, runs[index].round) + "\n";
        text +=
            "O " + (row.output == Output::Nul ? std::string("NUL") : "Y:\\OUT\\" + number + ".OUT");
        text += "\nR Y:\\OUT\\" + number + ".ERR\nX\n";
    }
    return text;
}

std::vector<Run> interleaved_runs(std::size_t rows, int rounds) {
    std::vector<Run> runs;
    for (int round = 0; round <= rounds; ++round)
        for (std::size_t step = 0; step < rows; ++step) {
            const std::size_t row = round % 2 == 0 ? step : rows - 1 - step;
            runs.push_back({static_cast<int>(row), round});
        }
    return runs;
}

// The system folders: one for each file read in place, one for each fresh copy.
void make_folders(const Place& place, const std::vector<Row>& rows, int rounds,
                  const std::map<std::size_t, std::string>& files) {
    for (const Row& row : rows) {
        if (!row.work.empty())
            fs::create_directories(place.work / row.work);
        if (row.areas == 0)
            continue;
        const std::string& file = files.at(row.areas);
        const int copies = row.input == Input::FreshCopy ? rounds : 0;
        for (int round = 0; round <= copies; ++round) {
            const fs::path folder = place.systems / folder_of(row, round);
            if (fs::exists(folder / "MESSAGES.RA"))
                continue;
            fs::create_directories(folder);
            write_bytes(folder / "MESSAGES.RA", file);
        }
    }
}

// DOSBox's settings: the tests' runner's (no window, no sound, XMS on) but for the cycles, the
// three drives, and the launcher.
std::string configuration(const Place& place, const std::string& cycles) {
    return "[sdl]\noutput=surface\n[dosbox]\nmemsize=63\n"
           "[cpu]\ncore=dynamic\ncputype=auto\ncycles=" +
           cycles +
           "\n"
           "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
           "[midi]\nmpu401=none\nmididevice=none\n[serial]\nserial1=disabled\nserial2=disabled\n"
           "[dos]\nxms=true\nems=false\numb=true\n[autoexec]\nmount y \"" +
           place.runner.string() + "\"\nmount r \"" + place.systems.string() + "\"\nmount w \"" +
           place.work.string() + "\"\ny:\nLAUNCH.EXE Y:\\JOBS.TXT\nexit\n";
}

// The times at which each run's standard error file was created and closed, by the file's name.
struct Events {
    std::map<std::string, Clock::time_point> created;
    std::map<std::string, Clock::time_point> closed;
};

void watch_outputs(int watch, const std::atomic<bool>& stop, Events& events) {
    alignas(inotify_event) char buffer[65536];
    while (!stop.load()) {
        pollfd ready = {watch, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0)
            continue;
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        const Clock::time_point now = Clock::now();
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len > 0 ? event->name : "";
            if ((event->mask & IN_CREATE) != 0)
                events.created.emplace(name, now);
            if ((event->mask & IN_CLOSE_WRITE) != 0)
                events.closed.emplace(name, now);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Waits for DOSBox, killing it once the time is up; the seconds it took.
double run_session(const fs::path& dosbox, const fs::path& runner, double limit) {
    const Clock::time_point start = Clock::now();
    const pid_t child = start_dosbox(dosbox, runner);
    if (child < 0)
        fail("cannot start " + dosbox.string());
    if (wait_for_dosbox(child, limit) == DosboxEnd::Killed)
        fail("DOSBox did not end within " + std::to_string(limit) + " s; its log:\n" +
             read_bytes(runner / "dosbox.log"));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The launcher's status file: "number status how" a run, then "done".
std::vector<int> read_statuses(const fs::path& runner, std::size_t runs) {
    std::vector<int> statuses(runs, -1);
    std::istringstream lines(read_bytes(runner / "STATUS.TXT"));
    std::string line;
    bool done = false;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string number;
        std::string status;
        int how = 0;
        words >> number >> status >> how;
        done = done || number == "done";
        if (number == "stopped:")
            fail("the launcher " + line);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::size_t index = std::stoul(number) - 1;
        if (index >= runs || status == "exec" || how != 0)
            fail("run " + number + " did not end normally: " + line);
        statuses[index] = std::stoi(status);
    }
    if (!done)
        fail("the launcher did not finish the job file");
    return statuses;
}

// The host build's run of the same command on a copy of the file: what the DOS run must leave.
std::string host_result(const fs::path& zelmor, const fs::path& scratch, const Row& row,
                        const std::string& file) {
    fs::remove_all(scratch);
    fs::create_directories(scratch / "ra");
    write_bytes(scratch / "ra" / "MESSAGES.RA", file);
    const std::string command = "cd '" + scratch.string() + "' && RA='" +
                                (scratch / "ra").string() + "' '" + zelmor.string() + "'" +
                                row.tail + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        fail("the host build failed on" + row.tail);
    const fs::path result =
        row.work.empty() ? scratch / "ra" / "MESSAGES.RA" : scratch / "MAREAS.RA";
    return read_bytes(result);
}

struct Outcome {
    std::vector<double> seconds;
    // The first refusal's words, where a run was refused.
    std::string refusal;
    int refused = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string first_line(const std::string& text) {
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    return line;
}

} // namespace

namespace {

// What a run must leave, by its row: the host build's area file, or listing file for AREAS,
// where it ended with status 0, and its file as it was where it was refused.
struct Result {
    std::string original;
    std::string changed;
};
using Expected = std::map<int, Result>;

Expected expected_results(const fs::path& zelmor, const fs::path& scratch,
                          const std::vector<Row>& rows,
                          const std::map<std::size_t, std::string>& files) {
    Expected expected;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        const bool changes = row.input == Input::FreshCopy;
        const bool lists = !row.work.empty();
        if (changes || lists)
            expected[static_cast<int>(index)] = {
                files.at(row.areas), host_result(zelmor, scratch, row, files.at(row.areas))};
    }
    fs::remove_all(scratch);
    return expected;
}

// A run's result against the host build's, and the floor's copy gone again.
void check_run(const Place& place, const Row& row, int round, int status, const Result* expected,
               const std::string& number) {
    const fs::path folder = place.systems / folder_of(row, round);
    if (row.program == "Y:\\FLOOR.EXE" && (status != 0 || fs::exists(folder / "MESSAGES.ZFL")))
        fail("FLOOR run " + number + " ended with status " + std::to_string(status) + ": " +
             read_bytes(place.runner / "OUT" / (number + ".ERR")));
    if (expected == nullptr || !row.work.empty())
        return;
    if (status != 0 && status != 1)
        fail("run " + number + " (" + row.label + ") ended with status " + std::to_string(status));
    const std::string& wanted = status == 0 ? expected->changed : expected->original;
    if (read_bytes(folder / "MESSAGES.RA") != wanted)
        fail("run " + number + " (" + row.label + ") ended with status " + std::to_string(status) +
             " and left an area file other than " +
             (status == 0 ? "the host build's" : "the one it was given"));
    if (status == 1 && std::distance(fs::directory_iterator(folder), fs::directory_iterator()) != 1)
        fail("run " + number + " (" + row.label +
             ") was refused and left a file beside the "
             "area file");
}

// Each run's seconds, from its standard error file's creation to its close.
double run_seconds(const Events& events, const std::string& number) {
    const std::string name = number + ".ERR";
    const auto created = events.created.find(name);
    const auto closed = events.closed.find(name);
    if (created == events.created.end() || closed == events.closed.end())
        fail("run " + number + " was not seen to start and end");
    return std::chrono::duration<double>(closed->second - created->second).count();
}

std::vector<Outcome> gather(const Place& place, const std::vector<Row>& rows,
                            const std::vector<Run>& runs, const std::vector<int>& statuses,
                            const Events& events, const Expected& expected) {
    std::vector<Outcome> outcomes(rows.size());
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const Run& run = runs[index];
        const Row& row = rows[static_cast<std::size_t>(run.row)];
        const std::string number = std::to_string(index + 1);
        const auto found = expected.find(run.row);
        const bool checked = found != expected.end();
        check_run(place, row, run.round, statuses[index], checked ? &found->second : nullptr,
                  number);
        Outcome& outcome = outcomes[static_cast<std::size_t>(run.row)];
        if (checked && statuses[index] != 0) {
            ++outcome.refused;
            outcome.refusal = first_line(read_bytes(place.runner / "OUT" / (number + ".ERR")));
        }
        if (run.round > 0)
            outcome.seconds.push_back(run_seconds(events, number));
    }
    return outcomes;
}

void check_listing(const Place& place, const std::vector<Row>& rows,
                   const std::vector<Outcome>& outcomes, const Expected& expected) {
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        if (row.work.empty() || outcomes[index].refused > 0)
            continue;
        if (read_bytes(place.work / row.work / "MAREAS.RA") !=
            expected.at(static_cast<int>(index)).changed)
            fail(row.label + " left a listing file other than the host build's");
    }
}

std::string range_of(const std::vector<double>& seconds) {
    const auto [least, most] = std::minmax_element(seconds.begin(), seconds.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.3f-%.3f", *least, *most);
    return text;
}

// With SHOW_RUNS set, every round's seconds after the row, in the order of the rounds.
void print_runs(const Outcome& outcome) {
    if (std::getenv("SHOW_RUNS") == nullptr)
        return;
    std::printf("   ");
    for (const double seconds : outcome.seconds)
        std::printf(" %.3f", seconds);
    std::printf("\n");
}

void print_row(const Row& row, const Outcome& outcome, const std::vector<Outcome>& outcomes) {
    print_runs(outcome);
    const double seconds = median(outcome.seconds);
    std::printf("%-46s %8.3f s  %-13s", row.label.c_str(), seconds,
                range_of(outcome.seconds).c_str());
    if (outcome.refused > 0) {
        std::printf("  refused (status 1) in %d of %zu runs: %s\n", outcome.refused,
                    outcome.seconds.size() + 1, outcome.refusal.c_str());
        return;
    }
    if (row.limit == 0) {
        std::printf("\n");
        return;
    }
    const double ratio =
        seconds / median(outcomes[static_cast<std::size_t>(row.floor_row)].seconds);
    std::printf("  %5.2f x the floor (limit %.2f: %s)\n", ratio, row.limit,
                ratio <= row.limit ? "within" : "OVER");
}

struct Settings {
    fs::path dosbox;
    std::string cycles;
    int rounds = default_rounds;
};

std::vector<Run> bench_session(const Place& place, const Settings& settings,
                               const std::vector<Row>& rows, Events& events, double& session) {
    const int rounds = settings.rounds;
    const std::vector<Run> runs = interleaved_runs(rows.size(), rounds);
    write_bytes(place.runner / "JOBS.TXT", job_file(rows, runs));
    write_bytes(place.runner / "dosbox.conf", configuration(place, settings.cycles));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 ||
        ::inotify_add_watch(watch, (place.runner / "OUT").c_str(), IN_CREATE | IN_CLOSE_WRITE) < 0)
        fail("cannot watch " + (place.runner / "OUT").string());
    // The fresh copies reach the disk before the clock starts, so that no write-back of them
    // runs beside a timed run.
    ::sync();
    std::atomic<bool> stop = false;
    std::thread watcher(watch_outputs, watch, std::cref(stop), std::ref(events));
    session = run_session(settings.dosbox, place.runner, session_seconds_per_round * (rounds + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    watcher.join();
    ::close(watch);
    return runs;
}

Place make_place(const fs::path& work, const fs::path& dos_build) {
    const Place place = {work / "Y", work / "R", work / "W"};
    fs::create_directories(place.runner / "OUT");
    fs::create_directories(place.systems);
    fs::create_directories(place.work);
    for (const char* program : {"ZELMOR.EXE", "LAUNCH.EXE", "FLOOR.EXE"}) {
        if (!fs::exists(dos_build / program))
            fail((dos_build / program).string() + " is missing; run make dos");
        fs::copy_file(dos_build / program, place.runner / program,
                      fs::copy_options::overwrite_existing);
    }
    return place;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 8)
        fail("usage: zelmor_dos_bench DOSBOX DOS_BUILD ZELMOR WORK_FOLDER [ROUNDS] [SMALL_AREAS] "
             "[CYCLES]");
    Settings settings = {argv[1], argc > 7 ? argv[7] : default_cycles,
                         argc > 5 ? std::atoi(argv[5]) : default_rounds};
    const std::size_t small = argc > 6 ? std::strtoul(argv[6], nullptr, 10) : default_small_areas;
    if (settings.rounds < 1 || small < 100 || small > full_areas)
        fail("ROUNDS must be 1 or more, and SMALL_AREAS 100 to 65,534");
    if (!fs::exists(settings.dosbox))
        fail(settings.dosbox.string() + " is not there: DOSBOX is named by its path");
    const Place place = make_place(argv[4], argv[2]);
    const std::vector<Row> rows = bench_rows(small);
    const std::map<std::size_t, std::string> files = {{full_areas, area_file(full_areas)},
                                                      {small, area_file(small)}};
    const Expected expected = expected_results(argv[3], fs::path(argv[4]) / "host", rows, files);
    make_folders(place, rows, settings.rounds, files);
    Events events;
    double session = 0;
    const std::vector<Run> runs = bench_session(place, settings, rows, events, session);
    const std::vector<int> statuses = read_statuses(place.runner, runs.size());
    const std::vector<Outcome> outcomes = gather(place, rows, runs, statuses, events, expected);
    check_listing(place, rows, outcomes, expected);
    std::printf("dos_bench: one DOSBox session (cycles=%s) of %zu runs, %d rounds after a warm-up "
                "round, in %.1f s; medians of the rounds, by the host's clock\n",
                settings.cycles.c_str(), runs.size(), settings.rounds, session);
    for (std::size_t index = 0; index < rows.size(); ++index)
        print_row(rows[index], outcomes[index], outcomes);
    return 0;
}
