// A fresh directory of its own for each test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct TemporaryDirectory {
    std::filesystem::path path;

    TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();
};

std::string read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, const std::string& bytes);

// The names in a directory, sorted: what a run left there, to compare whole.
std::vector<std::string> names_in(const std::filesystem::path& directory);
