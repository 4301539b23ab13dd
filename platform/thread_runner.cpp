// The thread runner, written once with the standard library's threads. Each phase starts its
// threads and joins them before it returns, so that no thread of the tool outlives the phase
// that asked for it: when the commit comes, the run is back to one thread.
#include "platform/thread_runner.h"

#include "platform/system.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A phase: its work, and the next part that no thread has taken yet.
struct Phase {
    void (*work)(void*, std::size_t) = nullptr;
    void* context = nullptr;
    std::size_t parts = 0;
    std::atomic<std::size_t> next_part{0};
};

void take_parts(Phase& phase) {
    for (std::size_t part = phase.next_part++; part < phase.parts; part = phase.next_part++)
        phase.work(phase.context, part);
}

} // namespace

void run_in_parallel(std::size_t parts, void (*work)(void* context, std::size_t part),
                     void* context) {
    if (parts == 0)
        return;
    Phase phase;
    phase.work = work;
    phase.context = context;
    phase.parts = parts;
    // The first part is the caller's own, taken at once, whatever the threads do.
    phase.next_part = 1;
    std::vector<std::thread> threads;
    const std::size_t wanted = std::min(parts, usable_processor_count()) - 1;
    // A thread that cannot be started leaves its parts to the others; so does memory that runs
    // out for the list of them, which the reserve asks for before any thread is started.
    threads.reserve(wanted);
    for (std::size_t index = 0; index < wanted; ++index) {
        try {
            threads.emplace_back(take_parts, std::ref(phase));
        } catch (const std::system_error&) {
            break;
        }
    }
    work(context, 0);
    take_parts(phase);
    for (std::thread& thread : threads)
        thread.join();
}
