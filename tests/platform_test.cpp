// What the system layer promises the operations: paths in the system's own form, and the
// wording of error reports.
#include "platform/report.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// On Linux the backslash that joins RA and a file name acts as a directory separator.
TEST(NativePath, TurnsTheBackslashOfAFormedPathIntoASlash) {
    EXPECT_EQ(native_path("/tmp/host\\MESSAGES.RA"), "/tmp/host/MESSAGES.RA");
}

TEST(ReportError, DescribesTheCurrentCodeWithCodeZeroAsError0) {
    EXPECT_EQ(describe_error_code(0), "Error 0");
    EXPECT_EQ(describe_error_code(ENOENT), "No such file or directory");
    EXPECT_EXIT(
        {
            errno = 0;
            fail("Message area out of range");
        },
        testing::ExitedWithCode(1), "^Message area out of range: Error 0\n$");
    EXPECT_EXIT(
        {
            errno = ENOENT;
            fail("Error opening MESSAGES.RA");
        },
        testing::ExitedWithCode(1), "^Error opening MESSAGES.RA: No such file or directory\n$");
}

} // namespace
