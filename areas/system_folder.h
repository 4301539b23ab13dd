// Paths of the host's system directory, named by the environment variable RA: the directory,
// a backslash and the file name, with the directory used exactly as given.
#pragma once

#include <string>
#include <string_view>

std::string form_path(std::string_view directory, std::string_view file_name);

// The system directory as RA gives it. An unset or empty RA is reported and stops.
std::string system_directory();

// The path of a file in the system directory. An unset or empty RA is reported and stops.
std::string system_file_path(std::string_view file_name);
