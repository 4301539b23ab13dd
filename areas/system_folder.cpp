// Forming paths in the host's system directory from RA.
#include "areas/system_folder.h"

#include "platform/report.h"

#include <cstdlib>

// The separator is added even when the directory already ends in one: "C:\RA\" and "A.RA" give
// "C:\RA\\A.RA".
std::string form_path(std::string_view directory, std::string_view file_name) {
    std::string path(directory);
    path += '\\';
    path += file_name;
    return path;
}

std::string system_directory() {
    const char* directory = std::getenv("RA");
    if (directory == nullptr)
        refuse("RA is not set; set RA to the host's system directory");
    // Let through, an empty value would make form_path give "\A.RA", a file in the root of the
    // current drive.
    if (*directory == '\0')
        refuse("RA is empty; set RA to the host's system directory");
    return directory;
}

std::string system_file_path(std::string_view file_name) {
    return form_path(system_directory(), file_name);
}
