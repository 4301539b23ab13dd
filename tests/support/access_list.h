// The access control lists of files, as the system's own tools show and set them: the tests
// compare a file's list before and after a command, never parse it.
#pragma once

#include <filesystem>
#include <string>

// The file's list as `getfacl --numeric` prints it, or empty where it cannot be read.
std::string access_list_of(const std::filesystem::path& path);

// Runs a shell command (setfacl, chmod) and tells whether it succeeded.
bool run_command(const std::string& command);
