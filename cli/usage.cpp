// Printing the banner line, exactly as operators know it.
#include "cli/usage.h"

#include <cstdio>

void print_banner(Channel channel) {
    std::fwrite(banner_line.data(), 1, banner_line.size(),
                channel == Channel::StandardOutput ? stdout : stderr);
}
