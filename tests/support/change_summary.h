// What SORT, MOVE and UNDO tell on standard error once their work is done, or in the conditional
// for a preview, worked out from the old and the new area file alone: by the bytes of the
// records, which patterned host bytes make different for every area, and never from the layout
// the tool made, so that a wrong layout or a wrong count in the tool shows.
#pragma once

#include "rules/area_file.h"

#include <string>

// Whether a kept undo stood in the work file's place before the command.
enum class UndoBefore { None, Kept };

// Which command made the new file, for the reason a command that changed nothing gives.
enum class Rebuild { Sort, Move };

// The lines of a SORT or MOVE that turned `old_file` into `new_file`; one that changed nothing
// says why in the command's words, and names the undo only where there was one.
std::string expected_summary(const AreaKind& kind, const std::string& old_file,
                             const std::string& new_file, Preview preview = Preview::Off,
                             UndoBefore undo = UndoBefore::None, Rebuild rebuild = Rebuild::Sort);

// The lines of an UNDO that exchanged an area file holding `area_file` with a work file holding
// `work_file`.
std::string expected_undo_summary(const AreaKind& kind, const std::string& area_file,
                                  const std::string& work_file, Preview preview = Preview::Off);
