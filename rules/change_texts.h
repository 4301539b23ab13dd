// The lines of a change's summary, which both builds print on standard error: what changed
// number, what was overwritten or emptied, how the area file grows, how to take the change
// back, and the one line of a change that would change no byte. Each is written into the
// caller's memory, without the tool's "Zelmor: " before it and without a line end.
#pragma once

#include "rules/area_changes.h"
#include "rules/area_file.h"
#include "rules/basic_types.h"
#include "rules/text_writer.h"

// " area" or " areas", after a count.
TextView areas_word(size_t count);

// "1 area", "4 areas".
void write_count_of_areas(TextWriter& writer, size_t count);

// "no area changed number", "3 areas would change number".
void write_renumbered(TextWriter& writer, size_t renumbered, Preview preview);

// "overwrote 4 areas: ", which the overwritten areas follow, each by write_named_area, and then
// write_more.
void write_overwritten_start(TextWriter& writer, size_t overwritten, Preview preview);

// `5 "Zeta Net"`, after ", " unless it is the first named (`index` 0); the name as the rule for
// outside bytes shows it (rules/shown_text.h).
void write_named_area(TextWriter& writer, size_t index, size_t number, TextView shown_name);

// " and 2 more", where fewer than `count` areas were named; nothing otherwise.
void write_more(TextWriter& writer, size_t count, size_t listed);

// "emptied 5 areas: 20 to 23, 25 and 3 more", the first runs given.
void write_emptied(TextWriter& writer, size_t emptied, ItemView<const AreaNumbers> first_runs,
                   Preview preview);

// "MESSAGES.RA grows from 10 to 12 areas".
void write_growth(TextWriter& writer, const AreaKind& kind, size_t old_count, size_t new_count,
                  Preview preview);

// The last line after a change: "to take it back: zelmor MESSAGES UNDO".
void write_take_back(TextWriter& writer, const AreaKind& kind);

enum class UndoKept { No, Yes };

// "nothing changed: REASON, so nothing was written", and where state 1 is kept, that it stays as
// it was, with the command it takes back (`undo_of`, "SORT ALL") where that is known; in a
// preview the line is the preview's last too.
void write_nothing_changed(TextWriter& writer, const AreaKind& kind, Preview preview,
                           TextView reason, UndoKept undo_kept, TextView undo_of);

// "MESSAGES.T10, the oldest kept state, goes; it alone holds ", which the areas only that state
// holds follow, as after write_overwritten_start.
void write_falling_state_start(TextWriter& writer, TextView state_name, size_t only_there,
                               Preview preview);

// What a preview tells of the old content a run stopped after its change left under `name`.
void write_left_after_commit(TextWriter& writer, const AreaKind& kind, TextView name);
