// The writer and its helper agree through one state that only moves forward: a writer that
// finds a helper there leaves the asking to it, one that finds none asks itself; asking twice
// for the same bytes costs the system only a look, so neither waits for the other until the
// end, where the writer waits for the helper to let go of the file before it is closed.
#include "areas/write_back.h"

namespace {
// The disk is asked to start every megabyte.
constexpr std::uint64_t write_back_size = 1024 * 1024;
constexpr std::uint64_t finished_writing = ~std::uint64_t{0};

enum State : int {
    Unclaimed = 0,
    // The writer writes, and no helper has come yet.
    Writing,
    // A helper came before the writer started: the writer asks itself.
    Declined,
    Helping,
    // The writer finished with no helper there; one that comes later has nothing to do.
    Finished,
    // The helper has let go of the file.
    Stopped,
};
} // namespace

void start_write_back(WriteBack& write_back, SystemFile& file, std::uint64_t written) {
    const std::lock_guard<std::mutex> held(write_back.lock);
    write_back.file = &file;
    write_back.asked = written;
    if (write_back.state == Unclaimed)
        write_back.state = Writing;
}

static bool tell_helper(WriteBack& write_back, std::uint64_t written) {
    const std::lock_guard<std::mutex> held(write_back.lock);
    if (write_back.state != Helping)
        return false;
    write_back.written = written;
    write_back.changed.notify_all();
    return true;
}

void note_written(WriteBack& write_back, std::uint64_t written) {
    if (written - write_back.asked < write_back_size)
        return;
    if (!tell_helper(write_back, written))
        start_writing_back(*write_back.file, write_back.asked, written - write_back.asked);
    write_back.asked = written;
}

void finish_write_back(WriteBack& write_back) {
    std::unique_lock<std::mutex> held(write_back.lock);
    if (write_back.state == Writing)
        write_back.state = Finished;
    if (write_back.state != Helping)
        return;
    write_back.written = finished_writing;
    write_back.changed.notify_all();
    write_back.changed.wait(held, [&] { return write_back.state == Stopped; });
}

// The helper asks from the start of the file: what the writer asked for itself before the
// helper came is asked again, at the cost of a look. It asks with the lock let go, so that the
// writer is never held up by the asking.
static void ask_while_written(WriteBack& write_back, std::unique_lock<std::mutex>& held) {
    std::uint64_t asked = 0;
    for (;;) {
        write_back.changed.wait(held, [&] { return write_back.written != asked; });
        const std::uint64_t written = write_back.written;
        if (written == finished_writing)
            return;
        held.unlock();
        start_writing_back(*write_back.file, asked, written - asked);
        asked = written;
        held.lock();
    }
}

void help_write_back(WriteBack& write_back) {
    std::unique_lock<std::mutex> held(write_back.lock);
    if (write_back.state == Unclaimed)
        write_back.state = Declined;
    if (write_back.state != Writing)
        return;
    write_back.state = Helping;
    ask_while_written(write_back, held);
    write_back.state = Stopped;
    write_back.changed.notify_all();
}
