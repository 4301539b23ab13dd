// The one writer of a new area file: it gathers the pieces of a layout into the file.
#pragma once

#include "platform/system.h"
#include "rules/area_file.h"
#include "rules/area_layout.h"

#include <cstdint>

// Writes the layout's records from the old areas into the file from `written` on, asking the disk
// to start on them as it goes, and moves `written` on past them. Returns 0, or the error code of
// the write that failed, after which nothing more was written.
int write_layout(SystemFile& file, std::uint64_t& written, const AreaFileContent& areas,
                 const AreaLayout& layout);
