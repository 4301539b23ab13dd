// Single faults and kills on the real executable, for SORT, MOVE and UNDO (with the system's
// exchange of two names, and without). Each command is run cleanly with the interposing
// library counting its file operations in the system directory, twice, and both runs must make
// the same operations in the same order; then it is run again with each of those operations
// failing in turn, and again killed just before each. After every run the area file must hold
// either its old content or the complete new one; a run that failed must have kept the old
// content and said why, a run that succeeded must have produced the new content and kept the
// old one as the work file, and nothing else the run made may stand in the system directory.
// The file renamed over the area file must have reached the disk first, and a change that
// another program makes to the area file meanwhile must stop the run. The same sweeps run on
// files of 40,000 areas, which go out in many writes; and memory runs out at each allocation of
// a large run in turn.
#include "replacement/file_in_progress.h"
#include "rules/area_history.h"
#include "tests/support/area_fixture.h"
#include "tests/support/area_models.h"
#include "tests/support/fault_log.h"
#include "tests/support/test_host.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>

namespace {

// Whether the file system gives a file a second name, or refuses as one without hard links
// does, so that the old content is kept as a copy of the area file instead.
enum class HardLinks { Made, Missing };

struct Scenario {
    std::string name;
    // The words after the kind's command word.
    std::vector<std::string> words;
    std::vector<std::string> names_before;
    // The names a clean run leaves, an independent check of the new content.
    std::vector<std::string> names_after;
    // The names of the work file before the run: the earlier command's undo; none for the
    // usual one. For UNDO n, the names of state n.
    std::vector<std::string> work_names = {};
    HardLinks links = HardLinks::Made;
    // How many states the history holds before the run, state 1 among them.
    std::size_t states_before = 1;
};

// The state an UNDO puts back, which leaves the chain; a change vacates the last number.
std::size_t vacated_by(const Scenario& scenario) {
    if (scenario.words[0] != "undo")
        return kept_state_count;
    return scenario.words.size() > 1 ? std::stoul(scenario.words[1]) : 1;
}

const std::vector<std::string> listed_names = {"General", "", "Local Sales", "zeta", "Alpha"};

// The names of old areas by number, 0 for an empty area: {1, 0, 2} is Area 1, empty, Area 2.
std::vector<std::string> numbered(std::initializer_list<int> areas) {
    std::vector<std::string> names;
    for (const int area : areas)
        names.push_back(area == 0 ? "" : "Area " + std::to_string(area));
    return names;
}

const std::vector<std::string> ten_areas = numbered({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});

const std::vector<std::string> unsorted_names = {
    "Zeta", "alpha", "",        "Beta",  "Local Mail", "Local", "LocalArea", "gamma",
    "",     "Delta", "epsilon", "Omega", "",           "Mu",    "nu",        "Kappa"};

const std::vector<std::string> sorted_names = {
    "alpha",     "Beta", "Delta", "epsilon", "gamma", "Kappa", "Local", "Local Mail",
    "LocalArea", "Mu",   "nu",    "Omega",   "Zeta",  "",      "",      ""};

const std::vector<std::string> moved_past_the_end =
    numbered({1, 0, 0, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 2, 3});

const Scenario scenarios[] = {
    {"Areas", {"areas"}, listed_names, listed_names},
    {"SortAll", {"sort", "all"}, unsorted_names, sorted_names},
    {"SortSubRange",
     {"sort", "3", "12"},
     unsorted_names,
     {"Zeta", "alpha", "Beta", "Delta", "epsilon", "gamma", "Local", "Local Mail", "LocalArea",
      "Omega", "", "", "", "Mu", "nu", "Kappa"}},
    {"MoveTowardsTheStart",
     {"move", "5", "6", "2"},
     ten_areas,
     numbered({1, 5, 6, 4, 0, 0, 7, 8, 9, 10})},
    {"MoveTowardsTheEndWithinTheBlock",
     {"move", "3", "6", "4"},
     ten_areas,
     numbered({1, 2, 0, 3, 4, 5, 6, 8, 9, 10})},
    {"MovePastTheEnd", {"move", "2", "3", "14"}, ten_areas, moved_past_the_end},
    // UNDO after a SORT and after a MOVE that grew the file; a second UNDO is the same exchange.
    {"UndoOfASort", {"undo"}, sorted_names, unsorted_names, unsorted_names},
    {"UndoOfAMove", {"undo"}, moved_past_the_end, ten_areas, ten_areas},
    {"SortWithoutHardLinks", {"sort", "all"}, unsorted_names, sorted_names, {}, HardLinks::Missing},
    {"UndoWithoutHardLinks",
     {"undo"},
     sorted_names,
     unsorted_names,
     unsorted_names,
     HardLinks::Missing},
    // A full history: the oldest state falls off, every other moves up one.
    {"SortWithAFullHistory",
     {"sort", "all"},
     unsorted_names,
     sorted_names,
     {},
     HardLinks::Made,
     kept_state_count},
    // UNDO n: state n comes back and leaves the chain, the states above it move up one.
    {"UndoOfAnOlderState",
     {"undo", "4"},
     sorted_names,
     unsorted_names,
     unsorted_names,
     HardLinks::Made,
     kept_state_count},
};

// Enough areas that the new file goes out in many writes (the writer hands the system a quarter
// of a mebibyte at a time), and past 32,768 areas, where the sort works in the most parts it takes.
constexpr std::size_t large_area_count = 40000;

// Every area a name of its own, in no order, in both cases, with an empty area now and then.
std::vector<std::string> large_unsorted_names() {
    std::vector<std::string> names;
    for (std::size_t area = 1; area <= large_area_count; ++area) {
        const std::string number = std::to_string(100000 + area * 7919 % large_area_count);
        names.push_back(area % 9 == 0 ? "" : (area % 2 == 0 ? "Area " : "area ") + number);
    }
    return names;
}

// The expected names come from the models of SORT and MOVE, which the tool has no part in.
std::vector<std::string> sorted_by_model(const std::vector<std::string>& names, std::size_t lower,
                                         std::size_t upper) {
    const AreaKind& kind = *area_kinds()[0];
    return area_names_of(kind, sorted_file(kind, make_area_file(kind, names), lower, upper));
}

std::vector<std::string> moved_by_model(const std::vector<std::string>& names, std::size_t lower,
                                        std::size_t upper, std::size_t destination) {
    const AreaKind& kind = *area_kinds()[0];
    return area_names_of(kind,
                         moved_file(kind, make_area_file(kind, names), lower, upper, destination));
}

std::vector<Scenario> large_scenarios() {
    const std::vector<std::string> unsorted = large_unsorted_names();
    const std::vector<std::string> sorted = sorted_by_model(unsorted, 1, large_area_count);
    return {
        {"LargeSortAll", {"sort", "all"}, unsorted, sorted},
        {"LargeSortSubRange",
         {"sort", "150", "36000"},
         unsorted,
         sorted_by_model(unsorted, 150, 36000)},
        {"LargeMove",
         {"move", "101", "30000", "3001"},
         unsorted,
         moved_by_model(unsorted, 101, 30000, 3001)},
        {"LargeUndoOfASort", {"undo"}, sorted, unsorted, unsorted},
        {"LargeUndoWithoutHardLinks", {"undo"}, sorted, unsorted, unsorted, HardLinks::Missing},
        {"LargeUndoOfAnOlderState",
         {"undo", "10"},
         sorted,
         unsorted,
         unsorted,
         HardLinks::Made,
         kept_state_count},
    };
}

const std::vector<Scenario> large = large_scenarios();

// Names the scenario in test listings, in place of its bytes.
void PrintTo(const Scenario& scenario, std::ostream* stream) {
    *stream << scenario.name;
}

// A point at which the run is disturbed: the variable that names it and the operation number.
struct Disturbance {
    const char* variable = nullptr;
    long operation = 0;
};

// The content at each state's name, state 1 first; none where no file stands there.
using Chain = std::vector<std::optional<std::string>>;

struct DisturbedRun {
    ToolResult result;
    bool area_file_exists = false;
    std::string area_file;
    // What the run left in the system directory; the states' contents, and the content of
    // the old file under the work file's private name where there is one.
    std::vector<std::string> left_behind;
    Chain states;
    std::optional<std::string> private_undo;
    // After a kill that left the old content: the same command run again, undisturbed, in
    // whatever the killed run left behind.
    std::optional<ToolResult> rerun;
    std::string area_file_after_rerun;
    // After a run that committed and left the old content aside: an UNDO, which must first put
    // it in place as the newest state, the history moved up, and then take the command back.
    std::optional<ToolResult> finisher;
    std::string area_file_after_finisher;
    Chain states_after_finisher;
    std::vector<std::string> left_after_finisher;
};

bool is_private_undo(const AreaKind& kind, const std::string& name) {
    return name.starts_with(std::string(kind.work_file_name) + ".zelmor-");
}

// Each list of names is built into a file once for each kind: a file of 40,000 areas takes
// longer to build than the tool takes to rewrite it, and every run of a sweep starts from it.
const std::string& built_file(const AreaKind& kind, const std::vector<std::string>& names) {
    static std::map<std::pair<const AreaKind*, std::vector<std::string>>, std::string> built;
    const auto [entry, fresh] = built.try_emplace({&kind, names});
    if (fresh)
        entry->second = make_area_file(kind, names);
    return entry->second;
}

// Every run starts with a history: state 1 the undo of an earlier command, the older states
// names of their own, and for an UNDO the state it puts back holding the scenario's work names;
// and a sorted list that an older version left. None may be lost to a run that does not
// commit, and a run that commits must move each up as the history says.
std::vector<std::string> chain_before(const AreaKind& kind, const Scenario& scenario) {
    std::vector<std::string> chain;
    const std::size_t put_back = scenario.words[0] == "undo" ? vacated_by(scenario) : 0;
    for (std::size_t number = 1; number <= scenario.states_before; ++number) {
        if (number == put_back && !scenario.work_names.empty())
            chain.push_back(built_file(kind, scenario.work_names));
        else if (number == 1)
            chain.push_back(built_file(kind, {"Earlier", "Undo"}));
        else
            chain.push_back(built_file(kind, {"State " + std::to_string(number), "Kept"}));
    }
    return chain;
}

// The history after a commit, by the rule: the old content first, then the states below the
// number vacated (or below the first gap), each one up; the states past it stay.
std::vector<std::string> chain_after(const std::vector<std::string>& before,
                                     const std::string& old_content, std::size_t vacated) {
    const std::size_t gap = before.size() < vacated ? before.size() + 1 : vacated;
    std::vector<std::string> after = {old_content};
    for (std::size_t number = 1; number < gap; ++number)
        after.push_back(before[number - 1]);
    for (std::size_t number = gap + 1; number <= before.size(); ++number)
        after.push_back(before[number - 1]);
    return after;
}

const std::string stale_sorted_list = "Stale\r\n";

void prepare_earlier_files(const TestHost& host, const Scenario& scenario) {
    const std::vector<std::string> chain = chain_before(host.kind, scenario);
    for (std::size_t number = 1; number <= chain.size(); ++number)
        write_file_bytes(host.system.path / state_file_name(host.kind, number), chain[number - 1]);
    write_file_bytes(host.path(HostFile::SortedList), stale_sorted_list);
}

Chain chain_of(const AreaKind& kind, const TestHost& host) {
    Chain chain;
    for (std::size_t number = 1; number <= kept_state_count; ++number) {
        const std::filesystem::path path = host.system.path / state_file_name(kind, number);
        chain.push_back(std::filesystem::exists(path) ? std::optional(read_file_bytes(path))
                                                      : std::nullopt);
    }
    return chain;
}

void record_left_behind(const AreaKind& kind, const TestHost& host, DisturbedRun& run) {
    run.left_behind = names_in(host.system.path);
    run.states = chain_of(kind, host);
    run.private_undo.reset();
    for (const std::string& name : run.left_behind) {
        if (is_private_undo(kind, name))
            run.private_undo = read_file_bytes(host.system.path / name);
    }
}

// The old content left aside after the commit: an UNDO puts it in place first, then takes the
// command back.
void run_finisher(const TestHost& host, ToolRun tool_run, std::size_t undisturbed,
                  DisturbedRun& run) {
    tool_run.extra_environment.resize(undisturbed);
    tool_run.words = host.command({"undo"});
    run.finisher = run_tool(tool_run);
    run.area_file_after_finisher = host.area_file_bytes();
    run.states_after_finisher = chain_of(host.kind, host);
    run.left_after_finisher = names_in(host.system.path);
}

bool is_private(const std::string& name) {
    return name.find(".zelmor-") != std::string::npos;
}

// Runs the scenario's command on a fresh copy of its area file.
DisturbedRun run_disturbed(const AreaKind& kind, const Scenario& scenario,
                           std::vector<Disturbance> disturbances, const std::filesystem::path& log,
                           const std::vector<std::pair<std::string, std::string>>& more = {}) {
    const TestHost host(kind, {});
    host.write_area_file(built_file(kind, scenario.names_before));
    prepare_earlier_files(host, scenario);
    const std::filesystem::path& system = host.system.path;
    const std::filesystem::path area_path = host.path(HostFile::AreaFile);
    ToolRun tool_run = host.run_of(host.command(scenario.words));
    tool_run.extra_environment = preloading_the_injector();
    tool_run.extra_environment.insert(
        tool_run.extra_environment.end(),
        {{"ZELMOR_FAULT_DIRECTORY", system.string()}, {"ZELMOR_FAULT_LOG", log.string()}});
    const std::size_t undisturbed = tool_run.extra_environment.size();
    if (scenario.links == HardLinks::Missing)
        tool_run.extra_environment.emplace_back("ZELMOR_NO_LINKS", "1");
    for (const Disturbance& disturbance : disturbances)
        tool_run.extra_environment.emplace_back(disturbance.variable,
                                                std::to_string(disturbance.operation));
    tool_run.extra_environment.insert(tool_run.extra_environment.end(), more.begin(), more.end());
    const std::string before = host.area_file_bytes();
    DisturbedRun run;
    run.result = run_tool(tool_run);
    run.area_file_exists = std::filesystem::exists(area_path);
    run.area_file = read_file_bytes(area_path);
    record_left_behind(kind, host, run);
    if (run.result.killed_by_signal && run.area_file == before) {
        tool_run.extra_environment.resize(undisturbed);
        run.rerun = run_tool(tool_run);
        run.area_file_after_rerun = read_file_bytes(area_path);
        record_left_behind(kind, host, run);
    } else if (run.area_file != before &&
               std::any_of(run.left_behind.begin(), run.left_behind.end(), is_private)) {
        run_finisher(host, tool_run, undisturbed, run);
    }
    return run;
}

bool has_sanitizer_report(const ToolResult& result) {
    return result.error.find("Sanitizer") != std::string::npos ||
           result.error.find("runtime error") != std::string::npos;
}

testing::AssertionResult same_chain(const AreaKind& kind, const Chain& actual,
                                    const std::vector<std::string>& expected, std::size_t from) {
    for (std::size_t number = from; number <= kept_state_count; ++number) {
        const std::optional<std::string>& there = actual[number - 1];
        if (number > expected.size() && !there.has_value())
            continue;
        if (number > expected.size() || !there.has_value())
            return testing::AssertionFailure()
                   << "state " << number << (there.has_value() ? " stands" : " is missing");
        if (const testing::AssertionResult same =
                same_area_file(kind, *there, expected[number - 1]);
            !same)
            return testing::AssertionFailure() << "state " << number << ": " << same.message();
    }
    return testing::AssertionSuccess();
}

// What a finished run may leave in the system directory: the area file, the states and the
// index of the history. Until the commit the history is as it was and the stale sorted list
// stands; after it the history has moved up with the old content as state 1, or, where the run
// stopped before it had, the old content waits under its private name, which the next run
// puts in place.
void expect_nothing_else_left(const AreaKind& kind, const DisturbedRun& run, bool committed,
                              const std::string& old_content, const Scenario& scenario) {
    const std::vector<std::string> before = chain_before(kind, scenario);
    for (const std::string& name : run.left_behind) {
        const bool expected = name == kind.area_file_name || state_number_of(kind, name) != 0 ||
                              name == kind.sorted_list_file_name ||
                              name == history_index_name(kind) ||
                              (committed && is_private_undo(kind, name)) ||
                              is_private_name(name, history_index_name(kind));
        EXPECT_TRUE(expected) << name << " was left behind";
    }
    const bool sorted_list_kept =
        std::find(run.left_behind.begin(), run.left_behind.end(),
                  std::string(kind.sorted_list_file_name)) != run.left_behind.end();
    if (!committed) {
        EXPECT_TRUE(same_chain(kind, run.states, before, 1))
            << "a run that changed nothing changed the history";
        EXPECT_TRUE(sorted_list_kept) << "a run that changed nothing removed a file";
        return;
    }
    if (run.private_undo.has_value()) {
        EXPECT_TRUE(same_area_file(kind, *run.private_undo, old_content));
        return;
    }
    EXPECT_TRUE(
        same_chain(kind, run.states, chain_after(before, old_content, vacated_by(scenario)), 1));
}

// A run that left the old content aside after its commit is finished by the next: an UNDO
// puts the old content in place as state 1, with the history moved up, and then takes the
// command back, its own undo the new content.
void expect_finished_by_the_next(const AreaKind& kind, const Scenario& scenario,
                                 const DisturbedRun& run, const std::string& old_content) {
    if (!run.finisher.has_value())
        return;
    EXPECT_EQ(run.finisher->status, 0) << run.finisher->error;
    for (const std::string& name : run.left_after_finisher)
        EXPECT_FALSE(is_private(name)) << name << " was left by the run after the killed one";
    EXPECT_TRUE(same_area_file(kind, run.area_file_after_finisher, old_content));
    ASSERT_TRUE(run.states_after_finisher[0].has_value());
    EXPECT_TRUE(same_area_file(kind, *run.states_after_finisher[0], run.area_file));
    const std::vector<std::string> after =
        chain_after(chain_before(kind, scenario), old_content, vacated_by(scenario));
    EXPECT_TRUE(same_chain(kind, run.states_after_finisher, after, 2));
}

// The promise, checked after any run: old or new content, and a status that tells which.
void expect_promise(const AreaKind& kind, const Scenario& scenario, const DisturbedRun& run,
                    const std::string& old_content, const std::string& new_content) {
    ASSERT_TRUE(run.area_file_exists);
    const bool kept_old = run.area_file == old_content;
    if (!kept_old) {
        EXPECT_TRUE(same_area_file(kind, run.area_file, new_content))
            << "the area file holds neither its old content nor its new one";
    }
    EXPECT_FALSE(has_sanitizer_report(run.result)) << run.result.error;
    const bool rebuilds = old_content != new_content;
    // A rerun after a kill has made the change itself, from the same old content.
    expect_nothing_else_left(kind, run, run.rerun.has_value() ? rebuilds : !kept_old, old_content,
                             scenario);
    expect_finished_by_the_next(kind, scenario, run, old_content);
    if (run.result.killed_by_signal)
        return;
    if (run.result.status != 0) {
        EXPECT_TRUE(kept_old) << "a failed run changed the area file";
        EXPECT_NE(run.result.error, "");
    }
    if (run.result.status == 0) {
        EXPECT_TRUE(same_area_file(kind, run.area_file, new_content));
    }
}

// The file renamed over the area file must have been synced after its last write.
void expect_synced_before_rename(const AreaKind& kind, const std::vector<std::string>& operations) {
    for (const std::string& operation : operations) {
        EXPECT_NE(operation, "rename " + std::string(kind.area_file_name) + " unsynced");
    }
}

std::optional<std::size_t> first_index(const std::vector<std::string>& operations,
                                       const std::string& operation) {
    const auto found = std::find(operations.begin(), operations.end(), operation);
    if (found == operations.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - operations.begin());
}

// The lock comes before the first look at the records, so that no other run changes them
// between the read and the commit; and the folder is synced after the rename, without which
// the commit may be lost with the power.
void expect_required_order(const AreaKind& kind, const std::vector<std::string>& operations,
                           bool rebuilds, const std::string& commit_operation) {
    const std::string area(kind.area_file_name);
    if (!rebuilds)
        return;
    const std::optional<std::size_t> lock = first_index(operations, "lock " + area);
    const std::optional<std::size_t> map = first_index(operations, "map " + area);
    const std::optional<std::size_t> read = first_index(operations, "read " + area);
    ASSERT_TRUE(lock.has_value()) << "the area file was never locked";
    EXPECT_TRUE(map.has_value() || read.has_value());
    EXPECT_LT(*lock, std::min(map.value_or(operations.size()), read.value_or(operations.size())))
        << "the area file was read before it was locked";
    const std::optional<std::size_t> commit = first_index(operations, commit_operation);
    ASSERT_TRUE(commit.has_value()) << commit_operation;
    const auto sync =
        std::find(operations.begin() + static_cast<long>(*commit), operations.end(), "sync .");
    EXPECT_NE(sync, operations.end()) << "the folder was not synced after the commit";
}

// The last operation before the first rename or exchange: after it the run checks that the
// area file is still the one it read, and commits.
std::optional<long> last_before_renaming(const std::vector<std::string>& operations) {
    for (std::size_t index = 1; index < operations.size(); ++index) {
        if (operations[index].starts_with("rename ") || operations[index].starts_with("exchange "))
            return static_cast<long>(index);
    }
    return std::nullopt;
}

// Every command, UNDO among them, commits by the rename of a new file over the area file.
std::string commit_operation(const AreaKind& kind, const Scenario&) {
    return "rename " + std::string(kind.area_file_name);
}

// The salt of a private name is fresh in every run; runs are compared without it.
std::string without_salt(std::string operation) {
    const std::string mark = ".zelmor-";
    const std::size_t at = operation.find(mark);
    if (at == std::string::npos)
        return operation;
    std::size_t end = at + mark.size();
    while (end < operation.size() && std::isxdigit(static_cast<unsigned char>(operation[end])))
        ++end;
    return operation.replace(at + mark.size(), end - at - mark.size(), "*");
}

// Equal, or the first place where the two logs part, each line as the injector wrote it.
testing::AssertionResult same_logs(const std::vector<std::string>& first,
                                   const std::vector<std::string>& second, const char* what) {
    const std::size_t longer = std::max(first.size(), second.size());
    for (std::size_t index = 0; index < longer; ++index) {
        const std::string one = index < first.size() ? without_salt(first[index]) : "(none)";
        const std::string other = index < second.size() ? without_salt(second[index]) : "(none)";
        if (one == other)
            continue;
        return testing::AssertionFailure()
               << "two clean runs of the same command on the same input made " << first.size()
               << " and " << second.size() << " " << what << "; they part at number " << index + 1
               << ": \"" << one << "\" in the first run, \"" << other << "\" in the second";
    }
    return testing::AssertionSuccess();
}

// Equal, or the first area whose name differs: a list of 40,000 names would say nothing.
testing::AssertionResult same_names(const std::vector<std::string>& actual,
                                    const std::vector<std::string>& expected) {
    const auto [at, expected_at] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (at == actual.end() && expected_at == expected.end())
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << actual.size() << " areas where " << expected.size() << " were expected; area "
           << at - actual.begin() + 1 << " is \"" << (at == actual.end() ? "(none)" : *at)
           << "\" where \"" << (expected_at == expected.end() ? "(none)" : *expected_at)
           << "\" was expected";
}

// What the sweep of one scenario and kind holds to: the clean run's operations and contents.
struct Sweep {
    const AreaKind& kind;
    const Scenario& scenario;
    std::filesystem::path logs;
    std::string old_content;
    std::string new_content;
    std::string clean_error;
    std::vector<std::string> operations;
    // The index of the commit among the operations; their count where there is none.
    std::size_t commit = 0;
};

// Twice, since a sweep numbers the operations of one run: where a second run makes others, or
// the same in another order, a failure meant for one step would land on another, and a step the
// first run did not make would go untested.
void take_clean_runs(Sweep& sweep) {
    const DisturbedRun clean = run_disturbed(sweep.kind, sweep.scenario, {}, sweep.logs / "clean");
    ASSERT_EQ(clean.result.status, 0) << clean.result.error;
    ASSERT_TRUE(same_names(area_names_of(sweep.kind, clean.area_file), sweep.scenario.names_after));
    sweep.operations = logged_operations(sweep.logs / "clean");
    ASSERT_FALSE(sweep.operations.empty())
        << "the injector logged nothing; was it loaded? " << clean.result.error;
    const DisturbedRun again = run_disturbed(sweep.kind, sweep.scenario, {}, sweep.logs / "again");
    ASSERT_EQ(again.result.status, 0) << again.result.error;
    ASSERT_TRUE(same_logs(sweep.operations, logged_operations(sweep.logs / "again"), "operations"));
    sweep.new_content = clean.area_file;
    sweep.clean_error = clean.result.error;
    const std::string commit = commit_operation(sweep.kind, sweep.scenario);
    sweep.commit = first_index(sweep.operations, commit).value_or(sweep.operations.size());
    expect_synced_before_rename(sweep.kind, sweep.operations);
    expect_required_order(sweep.kind, sweep.operations, sweep.old_content != sweep.new_content,
                          commit);
}

// The area file written in place just before the commit must stop the run with nothing changed.
void expect_change_before_commit_refused(const Sweep& sweep) {
    const std::optional<long> last = last_before_renaming(sweep.operations);
    if (!last.has_value())
        return;
    const DisturbedRun changed =
        run_disturbed(sweep.kind, sweep.scenario, {{"ZELMOR_CHANGE_AT", *last}}, sweep.logs / "c",
                      {{"ZELMOR_CHANGE_FILE", std::string(sweep.kind.area_file_name)}});
    EXPECT_EQ(changed.result.status, 1);
    EXPECT_NE(changed.result.error.find("was changed by another program"), std::string::npos)
        << changed.result.error;
    expect_promise(sweep.kind, sweep.scenario, changed, sweep.old_content, sweep.old_content);
}

void expect_failure_kept_promise(const Sweep& sweep, long number) {
    const std::string& operation = sweep.operations[static_cast<std::size_t>(number - 1)];
    const DisturbedRun failed =
        run_disturbed(sweep.kind, sweep.scenario, {{"ZELMOR_FAULT_AT", number}},
                      sweep.logs / std::to_string(number));
    expect_promise(sweep.kind, sweep.scenario, failed, sweep.old_content, sweep.new_content);
    // Once the commit is done, no failure turns the run into one (the operator would run the
    // command a second time, which for a move would move the block again): the new content
    // stays, with a warning where it matters.
    if (static_cast<std::size_t>(number - 1) > sweep.commit) {
        EXPECT_EQ(failed.result.status, 0);
        EXPECT_TRUE(same_area_file(sweep.kind, failed.area_file, sweep.new_content));
        if (!operation.starts_with("close-read-only ")) {
            EXPECT_NE(failed.result.error, sweep.clean_error)
                << "a failure after the commit went unsaid";
        }
        // A file that was only read has given all it had; its close may fail unheeded. Where no
        // second link can be made, the work file is a copy instead. The history's index only
        // spares the run a read of the oldest state, which it reads itself where the index
        // cannot be read.
    } else if (!operation.starts_with("close-read-only ") && !operation.starts_with("link ") &&
               operation.find(".HIS") == std::string::npos) {
        EXPECT_EQ(failed.result.status, 1) << "a failure went unnoticed";
        EXPECT_NE(failed.result.error, "");
    }
}

void expect_kill_kept_promise(const Sweep& sweep, long number) {
    const DisturbedRun killed =
        run_disturbed(sweep.kind, sweep.scenario, {{"ZELMOR_KILL_AT", number}},
                      sweep.logs / std::to_string(number));
    EXPECT_EQ(killed.result.status, 128 + SIGKILL);
    expect_promise(sweep.kind, sweep.scenario, killed, sweep.old_content, sweep.new_content);
    if (killed.rerun.has_value()) {
        EXPECT_EQ(killed.rerun->status, 0) << "a killed run's leftovers stop the next one";
        EXPECT_TRUE(same_area_file(sweep.kind, killed.area_file_after_rerun, sweep.new_content));
    }
}

class FaultInjection : public testing::TestWithParam<Scenario> {};

TEST_P(FaultInjection, EveryFailureAndKillKeepsOldOrNewContent) {
    const Scenario& scenario = GetParam();
    for (const AreaKind* kind : area_kinds()) {
        const TemporaryDirectory logs;
        Sweep sweep = {*kind, scenario, logs.path, built_file(*kind, scenario.names_before)};
        ASSERT_NO_FATAL_FAILURE(take_clean_runs(sweep));
        expect_change_before_commit_refused(sweep);
        for (long number = 1; number <= static_cast<long>(sweep.operations.size()); ++number) {
            SCOPED_TRACE(std::string(kind->command_word) + " operation " + std::to_string(number) +
                         ": " + sweep.operations[static_cast<std::size_t>(number - 1)]);
            expect_failure_kept_promise(sweep, number);
            expect_kill_kept_promise(sweep, number);
        }
        std::cout << kind->command_word << " " << scenario.name << ": " << sweep.operations.size()
                  << " operations, each failed and killed before\n";
    }
}

std::string scenario_name(const testing::TestParamInfo<Scenario>& scenario) {
    return scenario.param.name;
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultInjection, testing::ValuesIn(scenarios), scenario_name);
INSTANTIATE_TEST_SUITE_P(LargeFiles, FaultInjection, testing::ValuesIn(large), scenario_name);

// Another program cutting the area file short while the tool holds it mapped: the pages it still
// has to read are gone, and the run must say so and remove what it made, not die of the fault.
TEST(LostFile, AreaFileCutShortUnderTheMappingStopsTheRun) {
    const Scenario& sort_all = scenarios[1];
    for (const AreaKind* kind : area_kinds()) {
        const TemporaryDirectory logs;
        const DisturbedRun clean = run_disturbed(*kind, sort_all, {}, logs.path / "clean");
        const std::vector<std::string> operations = logged_operations(logs.path / "clean");
        const auto created =
            std::find_if(operations.begin(), operations.end(), [](const std::string& operation) {
                return operation.find(".zelmor-") != std::string::npos;
            });
        ASSERT_NE(created, operations.end())
            << "the injector logged no new file; was it loaded? " << clean.result.error;
        // Just before the new file is made, once the names have been read from the mapping.
        const long cut_at = static_cast<long>(created - operations.begin()) + 1;
        const DisturbedRun cut =
            run_disturbed(*kind, sort_all, {{"ZELMOR_CUT_AT", cut_at}}, logs.path / "cut",
                          {{"ZELMOR_CHANGE_FILE", std::string(kind->area_file_name)}});
        SCOPED_TRACE(kind->command_word);
        EXPECT_FALSE(cut.result.killed_by_signal) << cut.result.status;
        EXPECT_EQ(cut.result.status, 1);
        EXPECT_EQ(cut.result.error, "Zelmor: another program cut short a file that Zelmor was "
                                    "reading; nothing was changed\n" +
                                        lost_file_next_step_line);
        expect_nothing_else_left(*kind, cut, false, make_area_file(*kind, sort_all.names_before),
                                 sort_all);
    }
}

// The same fault after the commit, while UNDO counts what differs: the old content has taken
// the work file's name, so the run must say that the command was done and succeed, or the
// operator would run it again and take the change back a second time.
TEST(LostFile, FileCutShortAfterTheCommitIsAWarning) {
    const Scenario& undo = scenarios[6];
    for (const AreaKind* kind : area_kinds()) {
        const TemporaryDirectory logs;
        const DisturbedRun clean = run_disturbed(*kind, undo, {}, logs.path / "clean");
        const std::vector<std::string> operations = logged_operations(logs.path / "clean");
        const std::string undo_in_place = "rename " + std::string(kind->work_file_name);
        const auto renamed = std::find(operations.begin(), operations.end(), undo_in_place);
        ASSERT_NE(renamed, operations.end()) << clean.result.error;
        ASSERT_NE(renamed + 1, operations.end()) << clean.result.error;
        const long cut_at = static_cast<long>(renamed - operations.begin()) + 2;
        const DisturbedRun cut =
            run_disturbed(*kind, undo, {{"ZELMOR_CUT_AT", cut_at}}, logs.path / "cut",
                          {{"ZELMOR_CHANGE_FILE", std::string(kind->work_file_name)}});
        SCOPED_TRACE(kind->command_word);
        EXPECT_EQ(cut.result.status, 0) << cut.result.error;
        EXPECT_NE(cut.result.error.find("Zelmor: warning: another program cut short a file that "
                                        "Zelmor was reading; the command was done\n"),
                  std::string::npos)
            << cut.result.error;
        EXPECT_TRUE(same_area_file(*kind, cut.area_file, make_area_file(*kind, undo.names_after)));
    }
}

// The allocations of two clean runs, with the size each asked for. The order may differ where
// the run lists the folder: the names come in the order the file system keeps them, which
// follows the fresh salts of the private names; the allocations themselves must be the same.
void take_clean_allocations(Sweep& sweep) {
    std::vector<std::vector<std::string>> logs;
    for (const char* name : {"clean", "again"}) {
        const std::filesystem::path log = sweep.logs / (std::string(name) + "-allocations");
        const DisturbedRun clean = run_disturbed(sweep.kind, sweep.scenario, {}, sweep.logs / name,
                                                 {{"ZELMOR_ALLOCATION_LOG", log.string()}});
        ASSERT_EQ(clean.result.status, 0) << clean.result.error;
        ASSERT_TRUE(
            same_names(area_names_of(sweep.kind, clean.area_file), sweep.scenario.names_after));
        sweep.new_content = clean.area_file;
        logs.push_back(logged_operations(log));
        std::sort(logs.back().begin(), logs.back().end());
    }
    ASSERT_FALSE(logs[0].empty()) << "the injector counted no allocation; was it loaded?";
    ASSERT_TRUE(same_logs(logs[0], logs[1], "allocations (sorted by function and size)"));
    sweep.operations = logs[0];
}

// Before the commit, memory that runs out is a refusal that changed nothing; after it, a warning
// and a success with the undo in place. A run that ends any other way is a fault.
void expect_memory_outcome(const Sweep& sweep, long number) {
    const DisturbedRun run =
        run_disturbed(sweep.kind, sweep.scenario, {{"ZELMOR_ALLOCATION_FAIL_AT", number}},
                      sweep.logs / std::to_string(number));
    const bool committed = run.area_file != sweep.old_content;
    EXPECT_FALSE(run.result.killed_by_signal) << run.result.error;
    EXPECT_TRUE(run.result.status == 0 || run.result.status == 1)
        << run.result.status << " " << run.result.error;
    expect_promise(sweep.kind, sweep.scenario, run, sweep.old_content, sweep.new_content);
    if (committed) {
        EXPECT_EQ(run.result.status, 0) << "a run that committed reported a failure";
        EXPECT_FALSE(run.private_undo.has_value()) << "the undo was left under its private name";
    } else {
        EXPECT_EQ(run.result.status, 1) << "a run that changed nothing claimed success";
    }
}

class OutOfMemory : public testing::TestWithParam<Scenario> {};

TEST_P(OutOfMemory, EachAllocationOfALargeRunFailingKeepsOldOrNewContent) {
    if (ZELMOR_SANITIZED)
        GTEST_SKIP() << "the sanitizer's allocator takes every allocation before the injector";
    const Scenario& scenario = GetParam();
    for (const AreaKind* kind : area_kinds()) {
        const TemporaryDirectory logs;
        Sweep sweep = {*kind, scenario, logs.path, built_file(*kind, scenario.names_before)};
        ASSERT_NO_FATAL_FAILURE(take_clean_allocations(sweep));
        for (long number = 1; number <= static_cast<long>(sweep.operations.size()); ++number) {
            SCOPED_TRACE(std::string(kind->command_word) + " allocation " + std::to_string(number));
            expect_memory_outcome(sweep, number);
        }
        std::cout << kind->command_word << " " << scenario.name << ": " << sweep.operations.size()
                  << " allocations, each failed in turn\n";
    }
}

INSTANTIATE_TEST_SUITE_P(LargeFiles, OutOfMemory, testing::ValuesIn(large), scenario_name);

// Areas count down to 1, every seventh empty.
std::vector<std::string> descending_names(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t area = count; area >= 1; --area)
        names.push_back(area % 7 == 0 ? "" : "Area " + std::to_string(area));
    return names;
}

struct DiskFullCase {
    std::vector<std::string> words;
    std::size_t areas = 30;
};

// The writer's largest batch: a limit past it fails a later write than the first, which a writer
// that heeded only its first write's result would miss.
constexpr std::uintmax_t largest_write = 1024 * 1024;

void expect_disk_full_refused(const AreaKind& kind, const DiskFullCase& row) {
    const TestHost host(kind, descending_names(row.areas));
    const std::string before = host.area_file_bytes();
    ToolRun run = host.run_of(host.command(row.words));
    run.file_size_limit = before.size() / 2;
    SCOPED_TRACE(described(run.words) + " on " + std::to_string(row.areas) + " areas");
    if (row.areas == large_area_count) {
        ASSERT_GT(*run.file_size_limit, largest_write);
    }
    const ToolResult result = run_tool(run);
    EXPECT_FALSE(result.killed_by_signal);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.error.find(": File too large\n"), std::string::npos) << result.error;
    host.expect_area_file(before);
    EXPECT_EQ(names_in(host.system.path),
              std::vector<std::string>{std::string(kind.area_file_name)});
}

// A full disk, as a file size limit too small for the rebuilt file: the write that crosses it
// fails with EFBIG, and the command must stop with a clear report, the area file intact. On a
// large file the limit falls in a later write than the first.
TEST(DiskFull, CommandsStopWithTheAreaFileIntact) {
    const std::vector<DiskFullCase> rows = {
        {{"sort", "all"}},
        {{"sort", "2", "20"}},
        {{"move", "5", "6", "2"}},
        {{"move", "2", "3", "40"}},
        {{"sort", "all"}, large_area_count},
        {{"sort", "150", "18000"}, large_area_count},
        {{"move", "101", "15000", "3001"}, large_area_count},
    };
    for (const AreaKind* kind : area_kinds()) {
        for (const DiskFullCase& row : rows)
            expect_disk_full_refused(*kind, row);
    }
}

} // namespace
