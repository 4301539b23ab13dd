// Asking the disk to start on what the writer has written, while it goes on writing, so that the
// sync before the rename has less left to wait for. The asking takes the system a while for
// every megabyte, so where a processor is free a helper beside the writer does it, and the
// writer only says how far it has got; where none is, the writer asks between its writes.
#pragma once

#include "platform/system.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Who asks: shared by the writer and its helper for one file.
struct WriteBack {
    std::mutex lock;
    std::condition_variable changed;
    // Under the lock: who asks, and how far the writer has got for the helper.
    int state = 0;
    std::uint64_t written = 0;
    // The file, set by the writer before a helper may see that it writes.
    SystemFile* file = nullptr;
    // The writer's own: how far it has asked itself or told the helper.
    std::uint64_t asked = 0;
};

// The writer's side: it starts writing the file, has written up to `written`, and has written
// all. A writer that has finished waits for its helper to let go of the file.
void start_write_back(WriteBack& write_back, SystemFile& file, std::uint64_t written);
void note_written(WriteBack& write_back, std::uint64_t written);
void finish_write_back(WriteBack& write_back);

// The helper's side: asks for the writer while it writes, and returns when it has finished, or
// at once where the writer has not started (it then asks itself) or has finished already.
void help_write_back(WriteBack& write_back);
