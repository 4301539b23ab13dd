// Copying the tool where another user can start it, and proving that the user can.
#include "tests/support/tool_copy.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Copies the tested tool into a temporary folder opened to every user, then runs the copy as the
// given user; whatever goes wrong is left as text in failure, which a caller can hand to
// skip_or_fail.
constexpr fs::perms open_to_all = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;

// The system's description of the error, or an empty text where there was none.
std::string copy_into(const fs::path& folder, const fs::path& copy) {
    std::error_code error;
    // mkdtemp creates the folder with mode 0700, which would keep other users out. Each later step
    // runs only if the one before succeeded, so the first error is the one reported.
    fs::permissions(folder, open_to_all, error);
    if (!error)
        fs::copy_file(tested_tool(), copy, error);
    if (!error)
        fs::permissions(copy, open_to_all, error);
    return error ? error.message() : "";
}

std::string without_line_end(std::string text) {
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

// The folder is declared before path, so it already exists when path is built from it.
ToolCopy::ToolCopy(const RunAs& user) : path(folder.path / tested_tool().filename()) {
    const std::string copy_error = copy_into(folder.path, path);
    if (!copy_error.empty()) {
        failure = "the tool could not be copied to " + path.string() + ": " + copy_error;
        return;
    }
    const ToolResult started = run_tool(
        {.words = {"--version"}, .working_directory = folder.path, .run_as = user, .tool = path});
    if (started.status == 0)
        return;
    failure = "user " + std::to_string(user.user) + " cannot start the copy of the tool " +
              path.string() + " (status " + std::to_string(started.status) + ": " +
              without_line_end(started.error) +
              "); the temporary directory (TMPDIR) must be a folder that every user may enter";
}

bool running_as_root() {
    return ::geteuid() == 0;
}

void skip_or_fail(const std::string& reason) {
    const char* ci = std::getenv("CI");
    // Only the exact text "true" counts; CI=1 still skips.
    if (ci != nullptr && std::string(ci) == "true") {
        ADD_FAILURE() << reason << " (CI=true: CI never skips these rows)";
        return;
    }
    // This leaves skip_or_fail alone, not the test that called it.
    GTEST_SKIP() << reason;
}
