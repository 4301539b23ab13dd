// Writing the summary's lines, with the verbs of a change made or of a preview.
#include "rules/change_texts.h"

#include "rules/report_texts.h"

namespace {
// The verbs of the summary, as the command did it or as a preview says it would.
struct Phrases {
    TextView changed_number;
    TextView overwrote;
    TextView emptied;
    TextView grows;
};

constexpr Phrases done_phrases = {"changed number", "overwrote", "emptied", "grows"};
constexpr Phrases preview_phrases = {"would change number", "would overwrite", "would empty",
                                     "would grow"};
} // namespace

static const Phrases& phrases_of(Preview preview) {
    return preview == Preview::On ? preview_phrases : done_phrases;
}

void write_count_of_areas(TextWriter& writer, size_t count) {
    write_number(writer, count);
    write_text(writer, count == 1 ? " area" : " areas");
}

void write_renumbered(TextWriter& writer, size_t renumbered, Preview preview) {
    if (renumbered == 0)
        write_text(writer, "no area");
    else
        write_count_of_areas(writer, renumbered);
    write_text(writer, " ");
    write_text(writer, phrases_of(preview).changed_number);
}

void write_overwritten_start(TextWriter& writer, size_t overwritten, Preview preview) {
    write_text(writer, phrases_of(preview).overwrote);
    write_text(writer, " ");
    write_count_of_areas(writer, overwritten);
    write_text(writer, ": ");
}

void write_named_area(TextWriter& writer, size_t index, size_t number, TextView shown_name) {
    write_text(writer, index == 0 ? "" : ", ");
    write_number(writer, number);
    write_text(writer, " \"");
    write_text(writer, shown_name);
    write_text(writer, "\"");
}

void write_more(TextWriter& writer, size_t count, size_t listed) {
    if (count <= listed)
        return;
    write_text(writer, " and ");
    write_number(writer, count - listed);
    write_text(writer, " more");
}

void write_emptied(TextWriter& writer, size_t emptied, ItemView<const AreaNumbers> first_runs,
                   Preview preview) {
    write_text(writer, phrases_of(preview).emptied);
    write_text(writer, " ");
    write_count_of_areas(writer, emptied);
    write_text(writer, ": ");
    size_t listed = 0;
    for (const AreaNumbers& run : first_runs) {
        write_text(writer, listed == 0 ? "" : ", ");
        write_number(writer, run.first);
        if (run.last != run.first) {
            write_text(writer, " to ");
            write_number(writer, run.last);
        }
        listed += run.last - run.first + 1;
    }
    write_more(writer, emptied, listed);
}

void write_growth(TextWriter& writer, const AreaKind& kind, size_t old_count, size_t new_count,
                  Preview preview) {
    write_text(writer, kind.area_file_name);
    write_text(writer, " ");
    write_text(writer, phrases_of(preview).grows);
    write_text(writer, " from ");
    write_number(writer, old_count);
    write_text(writer, " to ");
    write_number(writer, new_count);
    write_text(writer, " areas");
}

void write_take_back(TextWriter& writer, const AreaKind& kind) {
    write_text(writer, "to take it back: zelmor ");
    write_text(writer, kind.command_name);
    write_text(writer, " UNDO");
}

void write_nothing_changed(TextWriter& writer, const AreaKind& kind, Preview preview,
                           TextView reason, UndoKept undo_kept, TextView undo_of) {
    const bool on = preview == Preview::On;
    write_text(writer, on ? "nothing would change: " : "nothing changed: ");
    write_text(writer, reason);
    if (!on)
        write_text(writer, ", so nothing was written");
    if (undo_kept == UndoKept::Yes) {
        write_text(writer, "; the undo in ");
        write_text(writer, kind.work_file_name);
        if (!undo_of.empty()) {
            write_text(writer, ", of ");
            write_text(writer, undo_of);
            write_text(writer, ",");
        }
        write_text(writer, on ? " would be kept" : " is kept as it was");
    }
    if (on) {
        write_text(writer, "; ");
        write_text(writer, preview_end_text);
    }
}

void write_falling_state_start(TextWriter& writer, TextView state_name, size_t only_there,
                               Preview preview) {
    write_text(writer, state_name);
    write_text(writer, ", the oldest kept state, ");
    write_text(writer, preview == Preview::On ? "would go" : "goes");
    write_text(writer, "; it alone holds ");
    write_count_of_areas(writer, only_there);
    write_text(writer, ": ");
}

void write_left_after_commit(TextWriter& writer, const AreaKind& kind, TextView name) {
    write_text(writer, name);
    write_text(writer, " holds the old content of a run stopped after its change; the next SORT, "
                       "MOVE or UNDO puts it in place as ");
    write_text(writer, kind.work_file_name);
    write_text(writer, ", each kept state moving up one");
}
