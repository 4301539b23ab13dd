// The durable replace, built on the system's flush-to-disk and rename-over services.
#include "platform/durable_replace.h"

#include "platform/report.h"
#include "platform/system.h"

#include <cerrno>
#include <cstdio>
#include <string>

void replace_durably(RecordStream& new_file, std::string_view target_formed_path,
                     std::string_view rename_failure_text) {
    FileHandle& file = new_file.file;
    errno = 0;
    if (std::fflush(file.stream) != 0 || !flush_to_disk(file.stream))
        report_error(file.texts.access_failure);
    const std::string new_path = file.native_path;
    close_file(file);
    errno = 0;
    const RenameOutcome outcome = rename_over(new_path, native_path(target_formed_path));
    if (outcome == RenameOutcome::NotRenamed)
        report_error(rename_failure_text);
    // The new content is in place: a failure report would have the operator run the command a
    // second time, which for a move would move the block again.
    if (outcome == RenameOutcome::RenamedNotDurable)
        report_warning("Zelmor: " + native_path(target_formed_path) +
                       " is replaced, but the system could not confirm that it reached the disk");
}
