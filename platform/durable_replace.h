// Replacing a file whole: the new content, written beside it, is flushed to the disk and then
// renamed over it in one step, so that after any stop the old file holds either its old
// content or the complete new one.
#pragma once

#include "platform/record_stream.h"

#include <string_view>

// Flushes and closes the new file (failures reported with its access-failure text), then
// renames it over the target (failure reported with `rename_failure_text`). A rename that is
// done but could not be confirmed on disk is warned about, and the program goes on.
// Close every stream on the target first: Windows refuses to rename over an open file.
void replace_durably(RecordStream& new_file, std::string_view target_formed_path,
                     std::string_view rename_failure_text);
