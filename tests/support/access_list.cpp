// Reading a file's access control list through getfacl.
#include "tests/support/access_list.h"

#include <cstdio>
#include <cstdlib>

std::string access_list_of(const std::filesystem::path& path) {
    const std::string command =
        "getfacl --omit-header --absolute-names --numeric '" + path.string() + "' 2>/dev/null";
    // getfacl's complaints go to /dev/null, so a file it cannot read gives an empty text, the same
    // result as a pipe that cannot be opened.
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string text;
    char buffer[256];
    // A line longer than 255 characters arrives in pieces, which the appending joins again.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    ::pclose(pipe);
    return text;
}

bool run_command(const std::string& command) {
    return std::system(command.c_str()) == 0;
}
