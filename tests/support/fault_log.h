// Running the tool with the interposing library of the fault tests (support/fault_injector.cpp)
// loaded, and reading back the operations it logged.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The environment that loads the injector into the tool.
std::vector<std::pair<std::string, std::string>> preloading_the_injector();

// The operations the injector logged, one per line ("open .", "rename MESSAGES.RA").
std::vector<std::string> logged_operations(const std::filesystem::path& log);
