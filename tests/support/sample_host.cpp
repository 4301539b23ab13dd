// Writes a sample host system directory for the demo: both area files, a few dozen areas each,
// some of them empty, names with blanks and mixed case.
#include "tests/support/area_fixture.h"

#include <cstdio>
#include <filesystem>

// Takes one directory from the command line, creates it if needed and fills it with a message area
// file and a file area file, built from two fixed lists of names through the tests' own area file
// writer.
int main(int argument_count, char** arguments) {
    // The count includes the program's own name, so exactly one directory must follow it; anything
    // else ends with status 2 before a file is touched.
    if (argument_count != 2) {
        std::fputs("usage: zelmor_sample_host DIRECTORY\n", stderr);
        return 2;
    }
    const std::filesystem::path directory = arguments[1];
    // Makes missing parent folders too and accepts a directory that already exists; a failure
    // throws, and nothing here catches it.
    std::filesystem::create_directories(directory);
    // A name's place in the list is its area's place in the file, so the empty strings matter: the
    // third leaves area 3 without a name between "Sysop Only" and "local sales".
    write_area_file(directory / "MESSAGES.RA", message_areas,
                    {"General",
                     "Sysop Only",
                     "",
                     "local sales",
                     "Zeta Net",
                     "announcements",
                     "C Programming",
                     "Pascal",
                     "",
                     "Hardware",
                     "Modems",
                     "BBS Ads",
                     "",
                     "games",
                     "Chess",
                     "Music",
                     "Movies",
                     "Politics",
                     "science",
                     "",
                     "Ham Radio",
                     "Amiga",
                     "Atari ST",
                     "Mac",
                     "OS/2",
                     "Windows",
                     "unix",
                     "Humor",
                     "",
                     "Jobs",
                     "For Sale",
                     "Wanted"});
    write_area_file(directory / "FILES.RA", file_areas,
                    {"Uploads",     "New Files", "",           "utilities", "Games",
                     "Text Files",  "",          "Archivers",  "Comms",     "graphics",
                     "Sound",       "Pictures",  "Door Games", "",          "Sysop Tools",
                     "Source Code", "pascal",    "C Sources",  "Fonts",     "Drivers",
                     "Virus Scan",  "",          "Nodelists",  "Editors",   "Business",
                     "Education",   "Ham Radio", "Misc"});
    return 0;
}
