// The address-space limit, set from the size /proc reports for the process.
#include "tests/support/address_space.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZELMOR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the sanitizer by a macro, Clang through __has_feature, which stands in an #if of
// its own because a compiler without it could not parse the test.
#define ZELMOR_ADDRESS_SANITIZER 1
#endif
#endif

bool address_space_can_be_limited() {
#ifdef ZELMOR_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

static std::size_t current_address_space() {
    std::FILE* status = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    // The first number in statm is the total program size in pages, hence the page size below.
    if (status == nullptr || std::fscanf(status, "%lu", &pages) != 1)
        std::abort();
    std::fclose(status);
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void limit_address_space(std::size_t headroom_bytes) {
    // Only the soft limit is lowered; this is the one the kernel enforces.
    const rlimit limit = {.rlim_cur = current_address_space() + headroom_bytes,
                          .rlim_max = RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        std::abort();
}
