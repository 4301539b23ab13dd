// Owners of the tests' files.
#include "tests/support/test_users.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Turns user numbers into names and sets the ownership and mode of test files.
std::string user_name(unsigned user) {
    const passwd* entry = ::getpwuid(user);
    return entry != nullptr ? entry->pw_name : "user " + std::to_string(user);
}

void give(const std::filesystem::path& path, unsigned mode, unsigned owner, unsigned group) {
    // The owner changes first because chown may clear set-ID bits; chmod follows links, so links
    // skip it.
    if (::lchown(path.c_str(), owner, group) != 0 ||
        (!std::filesystem::is_symlink(path) && ::chmod(path.c_str(), mode) != 0))
        std::abort();
}
