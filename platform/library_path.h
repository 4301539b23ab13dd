// The tool holds every path in UTF-8; these hand one to the standard library's file system
// functions and take one back, the same way on every system.
#pragma once

#include <filesystem>
#include <string>

// The library would otherwise read a narrow path in the code page of the moment on Windows.
inline std::filesystem::path library_path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

inline std::string text_of_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
