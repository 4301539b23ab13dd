// DOSBox as a child process of the host, headless: started with a folder of its own for its
// configuration, home and log, and waited for within a time limit. The DOS tests' runner and
// the DOS benchmark both start their sessions this way.
#pragma once

#include <filesystem>
#include <sys/types.h>

// Starts `dosbox` with `folder`/dosbox.conf, its home and its log (dosbox.log) in `folder`, no
// display and no standard input; the child's pid, or -1.
pid_t start_dosbox(const std::filesystem::path& dosbox, const std::filesystem::path& folder);

// Waits for DOSBox to end, or kills it once `seconds` have passed; tells whether it ended by
// itself.
enum class DosboxEnd { ByItself, Killed };
DosboxEnd wait_for_dosbox(pid_t child, double seconds);
