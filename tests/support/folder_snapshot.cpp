// A folder's names, bytes, modes and owners, read without following a link.
#include "tests/support/folder_snapshot.h"

#include "tests/support/temporary_directory.h"

#include <cstdlib>
#include <sys/stat.h>

namespace fs = std::filesystem;

// Keys are paths relative to the root, which gets no entry itself, so snapshots of two folders can
// be compared.
Snapshot snapshot_of(const fs::path& root) {
    Snapshot snapshot;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0)
            std::abort();
        Entry& taken = snapshot[fs::relative(entry.path(), root).string()];
        taken.type = entry.symlink_status().type();
        // Drops the file type bits, already held in the type: 0100644 becomes 0644.
        taken.mode = status.st_mode & 07777;
        taken.owner = status.st_uid;
        // A link's content is its target text; directories and special files keep an empty string.
        if (taken.type == fs::file_type::symlink)
            taken.content = fs::read_symlink(entry.path()).string();
        else if (taken.type == fs::file_type::regular)
            taken.content = read_file_bytes(entry.path());
    }
    return snapshot;
}
