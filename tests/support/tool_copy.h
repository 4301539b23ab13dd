// A copy of the tested executable that another user can start, for the tests that run the tool
// as another user when they run as root. That user may not be able to reach the build tree at
// all: a clone in root's home or in a folder made by mktemp -d lies under a folder of mode 0700.
// The copy lies in a folder of its own under the temporary directory, open to every user, and
// is removed with it.
#pragma once

#include "tests/support/run_tool.h"
#include "tests/support/temporary_directory.h"

#include <filesystem>
#include <string>

struct ToolCopy {
    TemporaryDirectory folder;
    std::filesystem::path path;
    // Empty where the copy starts; else why it cannot, in words for the test log.
    std::string failure;

    // Copies the tool, then starts the copy once as `user` to prove that the user can.
    explicit ToolCopy(const RunAs& user);
};

bool running_as_root();

// Skips the calling test, saying why; or fails it where the environment holds CI=true, since CI
// can always make the copy and a skip there would hide the rows for good. The caller returns
// right after.
void skip_or_fail(const std::string& reason);
