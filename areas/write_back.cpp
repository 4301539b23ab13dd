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

static bool move_state(WriteBack& write_back, int from, int to) {
    return write_back.state.compare_exchange_strong(from, to);
}

void start_write_back(WriteBack& write_back, SystemFile& file, std::uint64_t written) {
    write_back.file = &file;
    write_back.asked = written;
    move_state(write_back, Unclaimed, Writing);
}

void note_written(WriteBack& write_back, std::uint64_t written) {
    if (written - write_back.asked < write_back_size)
        return;
    if (write_back.state.load() == Helping) {
        write_back.written.store(written);
        write_back.written.notify_one();
    } else {
        start_writing_back(*write_back.file, write_back.asked, written - write_back.asked);
    }
    write_back.asked = written;
}

void finish_write_back(WriteBack& write_back) {
    if (move_state(write_back, Writing, Finished) || write_back.state.load() != Helping)
        return;
    write_back.written.store(finished_writing);
    write_back.written.notify_one();
    for (int state = write_back.state.load(); state != Stopped; state = write_back.state.load())
        write_back.state.wait(state);
}

// The helper asks from the start of the file: what the writer asked for itself before the
// helper came is asked again, at the cost of a look.
static void ask_while_written(WriteBack& write_back) {
    std::uint64_t asked = 0;
    for (;;) {
        const std::uint64_t written = write_back.written.load();
        if (written == finished_writing)
            return;
        if (written > asked) {
            start_writing_back(*write_back.file, asked, written - asked);
            asked = written;
            continue;
        }
        write_back.written.wait(written);
    }
}

void help_write_back(WriteBack& write_back) {
    if (move_state(write_back, Unclaimed, Declined) || !move_state(write_back, Writing, Helping))
        return;
    ask_while_written(write_back);
    write_back.state.store(Stopped);
    write_back.state.notify_one();
}
