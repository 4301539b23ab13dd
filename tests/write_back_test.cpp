// The writer of a new file and the helper that asks the disk to start on it: they meet in any
// order, and in every one both return, the writer only once the helper has let go of the file.
#include "areas/write_back.h"
#include "platform/system.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

enum class HelperComes { BeforeTheWriter, WhileItWrites, AfterItFinished };

constexpr std::uint64_t megabyte = 1024 * 1024;

// Runs the work on a thread of its own and tells whether it returned in time; a thread that
// hangs is left behind, so that the test fails rather than waits for ever.
bool returns_in_time(std::function<void()> work) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([work, done] {
        work();
        done->set_value();
    }).detach();
    return returned.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

int state_of(WriteBack& write_back) {
    const std::lock_guard<std::mutex> held(write_back.lock);
    return write_back.state;
}

void wait_for_state(WriteBack& write_back, int unlike) {
    while (state_of(write_back) == unlike)
        std::this_thread::yield();
}

TEST(WriteBack, WriterAndHelperReturnInEveryOrderTheyMeetIn) {
    const TemporaryDirectory directory;
    write_file_bytes(directory.path / "NEW.RA", std::string(64, 'x'));
    SystemFolder folder;
    ASSERT_TRUE(open_folder(directory.path.string(), folder));
    for (const HelperComes order :
         {HelperComes::BeforeTheWriter, HelperComes::WhileItWrites, HelperComes::AfterItFinished}) {
        SCOPED_TRACE(static_cast<int>(order));
        SystemFile file;
        ASSERT_TRUE(open_for_reading(folder, "NEW.RA", file));
        WriteBack write_back;
        if (order == HelperComes::BeforeTheWriter) {
            ASSERT_TRUE(returns_in_time([&] { help_write_back(write_back); }));
        }
        std::future<bool> helper;
        const bool wrote = returns_in_time([&] {
            start_write_back(write_back, file, 0);
            if (order == HelperComes::WhileItWrites) {
                const int writing = state_of(write_back);
                helper = std::async(std::launch::async, [&] {
                    return returns_in_time([&] { help_write_back(write_back); });
                });
                wait_for_state(write_back, writing);
            }
            for (std::uint64_t written = 1; written <= 8; ++written)
                note_written(write_back, written * megabyte);
            finish_write_back(write_back);
        });
        EXPECT_TRUE(wrote);
        if (helper.valid()) {
            EXPECT_TRUE(helper.get());
        }
        if (order == HelperComes::AfterItFinished) {
            EXPECT_TRUE(returns_in_time([&] { help_write_back(write_back); }));
        }
    }
}

} // namespace
