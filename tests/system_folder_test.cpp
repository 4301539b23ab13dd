// The paths of the host's files: the directory RA names, a backslash and the file name.
#include "areas/system_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Paths, AreTheDirectoryABackslashAndTheName) {
    EXPECT_EQ(form_path("D:\\HOST", "MESSAGES.RA"), "D:\\HOST\\MESSAGES.RA");
    EXPECT_EQ(form_path("D:\\HOST\\", "MESSAGES.SRT"), "D:\\HOST\\\\MESSAGES.SRT");
    const std::string deep(300, 'd');
    EXPECT_EQ(form_path(deep, "FILES.TMP").size(), 310u);
}

TEST(Paths, SystemFilesLieInTheDirectoryRaNames) {
    ::setenv("RA", "D:\\HOST", 1);
    EXPECT_EQ(system_file_path("MESSAGES.TMP"), "D:\\HOST\\MESSAGES.TMP");
    ::unsetenv("RA");
    EXPECT_EXIT(system_file_path("MESSAGES.RA"), testing::ExitedWithCode(1), "RA is not set");
    ::setenv("RA", "", 1);
    EXPECT_EXIT(system_file_path("MESSAGES.RA"), testing::ExitedWithCode(1), "RA is empty");
    ::unsetenv("RA");
}

} // namespace
