// The banner line and the usage text, exactly as operators know them.
#include "cli/usage.h"

#include <cstdio>

void print_banner(BannerEnd end) {
    std::printf("Zelmor 1.01 Area maintenance for message and file areas%s",
                end == BannerEnd::OneNewline ? "\n" : "\n\n");
}

void print_usage() {
    std::printf("Syntax: Zelmor MESSAGES SORT ALL\n"
                "        Zelmor MESSAGES SORT lower upper\n"
                "        Zelmor MESSAGES MOVE lower upper destination\n"
                "        Zelmor MESSAGES AREAS\n"
                "\n"
                "        Zelmor FILES SORT ALL\n"
                "        Zelmor FILES SORT lower upper\n"
                "        Zelmor FILES MOVE lower upper destination\n"
                "        Zelmor FILES AREAS\n");
}
