// What a folder holds, to the last byte, mode and owner, links not followed: taken before a
// run that must change nothing, and compared whole after it.
#pragma once

#include <filesystem>
#include <map>
#include <string>

struct Entry {
    std::filesystem::file_type type = std::filesystem::file_type::none;
    std::string content;
    unsigned mode = 0;
    unsigned owner = 0;
    bool operator==(const Entry&) const = default;
};

using Snapshot = std::map<std::string, Entry>;

Snapshot snapshot_of(const std::filesystem::path& root);
