// The thread runner, written once with the standard library's threads.
#include "platform/thread_runner.h"

#include "platform/system.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A phase: its work, and the parts that are taken and done so far.
struct Phase {
    void (*work)(void*, std::size_t) = nullptr;
    void* context = nullptr;
    std::size_t parts = 0;
    std::atomic<std::size_t> next_part{0};
    std::size_t done = 0;
    // Threads that took the phase and may still look at it; it lives until none do.
    std::size_t active = 0;
};

struct Runner {
    std::mutex lock;
    std::condition_variable phase_started;
    std::condition_variable part_done;
    Phase* phase = nullptr;
    std::uint64_t generation = 0;
    std::size_t threads = 0;
};

// Never destroyed: the threads wait for work until the process ends, which takes them with it.
Runner& runner() {
    static Runner* const shared = new Runner;
    return *shared;
}

void take_parts(Runner& shared, Phase& phase) {
    for (;;) {
        const std::size_t part = phase.next_part.fetch_add(1);
        if (part >= phase.parts)
            return;
        phase.work(phase.context, part);
        const std::lock_guard<std::mutex> held(shared.lock);
        if (++phase.done == phase.parts)
            shared.part_done.notify_all();
    }
}

void wait_for_phases(Runner& shared) {
    std::uint64_t seen = 0;
    for (;;) {
        std::unique_lock<std::mutex> held(shared.lock);
        shared.phase_started.wait(held, [&] { return shared.generation != seen; });
        seen = shared.generation;
        Phase* phase = shared.phase;
        if (phase == nullptr)
            continue;
        ++phase->active;
        held.unlock();
        take_parts(shared, *phase);
        held.lock();
        --phase->active;
        shared.part_done.notify_all();
    }
}

// Threads are added as a phase asks for more than there are; one that cannot be started
// leaves its parts to the others.
void start_threads(Runner& shared, std::size_t wanted) {
    while (shared.threads < wanted) {
        try {
            std::thread(wait_for_phases, std::ref(shared)).detach();
        } catch (const std::system_error&) {
            return;
        }
        ++shared.threads;
    }
}

} // namespace

void run_in_parallel(std::size_t parts, void (*work)(void* context, std::size_t part),
                     void* context) {
    if (parts == 0)
        return;
    Runner& shared = runner();
    Phase phase;
    phase.work = work;
    phase.context = context;
    phase.parts = parts;
    // The first part is the caller's own, taken at once, whatever the threads do.
    phase.next_part = 1;
    if (parts > 1) {
        const std::lock_guard<std::mutex> held(shared.lock);
        // The calling thread takes parts too, and a part beside every usable processor is all
        // that runs at once.
        start_threads(shared, std::min(parts, usable_processor_count()) - 1);
        shared.phase = &phase;
        ++shared.generation;
        shared.phase_started.notify_all();
    }
    work(context, 0);
    {
        const std::lock_guard<std::mutex> held(shared.lock);
        ++phase.done;
    }
    take_parts(shared, phase);
    std::unique_lock<std::mutex> held(shared.lock);
    shared.part_done.wait(held, [&] { return phase.done == phase.parts; });
    shared.phase = nullptr;
    shared.part_done.wait(held, [&] { return phase.active == 0; });
}
