// Starting DOSBox headless and waiting for it within a time limit.
#include "tests/support/dosbox_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// DOSBox writes its settings under HOME, so it gets the folder as its home.
pid_t start_dosbox(const std::filesystem::path& dosbox, const std::filesystem::path& folder) {
    const pid_t child = ::fork();
    // The parent, or a failed fork, leaves here; what follows runs in the child alone.
    if (child != 0)
        return child;
    const int log = ::open((folder / "dosbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = ::open("/dev/null", O_RDONLY);
    // _exit rather than exit, so that the child neither runs the parent's exit handlers nor writes
    // out its copied stdio buffers.
    if (log < 0 || nothing < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0 ||
        ::dup2(nothing, 0) < 0)
        ::_exit(127);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("HOME", folder.c_str(), 1);
    const std::string conf = (folder / "dosbox.conf").string();
    ::execl(dosbox.c_str(), dosbox.c_str(), "-conf", conf.c_str(), "-noconsole",
            static_cast<char*>(nullptr));
    ::_exit(127);
}

// Polls every 5 ms. Any end seen before the deadline counts as by itself, a crash or the 127 of a
// failed start included.
DosboxEnd wait_for_dosbox(pid_t child, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return DosboxEnd::ByItself;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // The blocking waitpid before this reaps the killed child, so no zombie is left
            // behind.
            return DosboxEnd::Killed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
