// Printing the banner line, exactly as operators know it.
#include "cli/usage.h"

#include <cstdio>

void print_banner() {
    std::fwrite(banner_line.data(), 1, banner_line.size(), stdout);
}
