// Loading the interposing library, and its log.
#include "tests/support/fault_log.h"

#include <cstdlib>
#include <fstream>

#ifndef ZELMOR_FAULT_INJECTOR
#error "ZELMOR_FAULT_INJECTOR must name the interposing library"
#endif

// The loader splits LD_PRELOAD at blanks as well as at colons, with no escape, so a build tree
// whose path holds a blank cannot be named there: the injector is preloaded by its file name
// and found in its folder through LD_LIBRARY_PATH, which splits at colons alone.
std::vector<std::pair<std::string, std::string>> preloading_the_injector() {
    const std::filesystem::path injector = ZELMOR_FAULT_INJECTOR;
    const std::string runtime = ZELMOR_SANITIZER_RUNTIME;
    const std::string name = injector.filename().string();
    std::string library_path = injector.parent_path().string();
    if (const char* inherited = std::getenv("LD_LIBRARY_PATH"); inherited != nullptr)
        library_path += std::string(":") + inherited;
    return {{"LD_PRELOAD", runtime.empty() ? name : runtime + ":" + name},
            {"LD_LIBRARY_PATH", library_path}};
}

std::vector<std::string> logged_operations(const std::filesystem::path& log) {
    std::ifstream file(log);
    std::vector<std::string> operations;
    for (std::string line; std::getline(file, line);)
        operations.push_back(line);
    return operations;
}
