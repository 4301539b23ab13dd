// Writing the summary's lines, with the verbs of a change made or of a preview.
#include "rules/change_texts.h"

#include "rules/report_texts.h"

namespace {
// The verbs of the summary, as the command did it or as a preview says it would.
struct Phrases {
    // The verbs stand without a subject: `changed_number` and `grows` follow one, while
    // `overwrote` and `emptied` open their line.
    TextView changed_number;
    TextView overwrote;
    TextView emptied;
    TextView grows;
};

// Both sets are filled by position, so a verb added or moved in Phrases must be added or moved in
// each of them.
constexpr Phrases done_phrases = {"changed number", "overwrote", "emptied", "grows"};
constexpr Phrases preview_phrases = {"would change number", "would overwrite", "would empty",
                                     "would grow"};
} // namespace

// The reference is to a constant that lasts for the whole run, so a caller may pass the address of
// one of its fields on as a text.
static const Phrases& phrases_of(Preview preview) {
    return preview == Preview::On ? preview_phrases : done_phrases;
}

// Only 1 takes the singular; 0 gives " areas". The word brings its own leading space, which is why
// the patterns write "#@" with nothing between.
TextView areas_word(size_t count) {
    return count == 1 ? " area" : " areas";
}

void write_count_of_areas(TextWriter& writer, size_t count) {
    const TextView texts[] = {areas_word(count)};
    write_filled(writer, "#@", texts, &count);
}

void write_renumbered(TextWriter& writer, size_t renumbered, Preview preview) {
    // Zero is put in words, so the line reads "no area changed number" and not "0 areas changed
    // number".
    if (renumbered == 0)
        write_text(writer, "no area");
    else
        write_count_of_areas(writer, renumbered);
    write_filled(writer, " @", &phrases_of(preview).changed_number, nullptr);
}

void write_overwritten_start(TextWriter& writer, size_t overwritten, Preview preview) {
    // The texts stand in the order of the @ marks, the verb before the word for the count; the
    // number fills the # between them.
    const TextView texts[] = {phrases_of(preview).overwrote, areas_word(overwritten)};
    write_filled(writer, "@ #@: ", texts, &overwritten);
}

void write_named_area(TextWriter& writer, size_t index, size_t number, TextView shown_name) {
    write_filled(writer, index == 0 ? "# \"@\"" : ", # \"@\"", &shown_name, &number);
}

void write_more(TextWriter& writer, size_t count, size_t listed) {
    // This also guards the subtraction below: the counts are unsigned, so a larger `listed` would
    // wrap to a huge number.
    if (count <= listed)
        return;
    const size_t more = count - listed;
    write_filled(writer, " and # more", nullptr, &more);
}

void write_emptied(TextWriter& writer, size_t emptied, ItemView<const AreaNumbers> first_runs,
                   Preview preview) {
    const TextView texts[] = {phrases_of(preview).emptied, areas_word(emptied)};
    write_filled(writer, "@ #@: ", texts, &emptied);
    // Counts areas, not runs. Zero also marks the first run, the one written without a leading
    // comma.
    size_t listed = 0;
    for (const AreaNumbers& run : first_runs) {
        const size_t numbers[] = {run.first, run.last};
        // A run of one area is written as a single number, and the pattern then uses only the
        // first entry of `numbers`.
        if (run.last == run.first)
            write_filled(writer, listed == 0 ? "#" : ", #", nullptr, numbers);
        else
            write_filled(writer, listed == 0 ? "# to #" : ", # to #", nullptr, numbers);
        // Both ends belong to the run: 20 to 23 adds 4 and 25 to 25 adds 1, so with `emptied` at 8
        // the line ends in " and 3 more".
        listed += run.last - run.first + 1;
    }
    write_more(writer, emptied, listed);
}

void write_growth(TextWriter& writer, const AreaKind& kind, size_t old_count, size_t new_count,
                  Preview preview) {
    const TextView texts[] = {kind.area_file_name, phrases_of(preview).grows};
    const size_t numbers[] = {old_count, new_count};
    write_filled(writer, "@ @ from # to # areas", texts, numbers);
}

void write_take_back(TextWriter& writer, const AreaKind& kind) {
    write_filled(writer, "to take it back: zelmor @ UNDO", &kind.command_name, nullptr);
}

// "the undo in MESSAGES.TMP, of SORT ALL, is kept as it was", the command left out where it is
// not known.
static void write_undo_kept(TextWriter& writer, const AreaKind& kind, Preview preview,
                            TextView undo_of) {
    const TextView texts[] = {kind.work_file_name, undo_of,
                              preview == Preview::On ? "would be kept" : "is kept as it was"};
    // Both patterns take the same three texts. With no command known, the second @ is filled by
    // the empty `undo_of` and leaves no trace, so the closing words still meet the third @.
    write_filled(writer, undo_of.empty() ? "; the undo in @@ @" : "; the undo in @, of @, @", texts,
                 nullptr);
}

void write_nothing_changed(TextWriter& writer, const AreaKind& kind, Preview preview,
                           TextView reason, UndoKept undo_kept, TextView undo_of) {
    const bool on = preview == Preview::On;
    write_filled(writer,
                 on ? "nothing would change: @" : "nothing changed: @, so nothing was written",
                 &reason, nullptr);
    // Both additions begin with "; " and so can only follow the reason; the preview's closing
    // words come last because they end the whole preview.
    if (undo_kept == UndoKept::Yes)
        write_undo_kept(writer, kind, preview, undo_of);
    if (on)
        write_filled(writer, "; @", &preview_end_text, nullptr);
}

void write_falling_state_start(TextWriter& writer, TextView state_name, size_t only_there,
                               Preview preview) {
    const TextView texts[] = {state_name, preview == Preview::On ? "would go" : "goes",
                              areas_word(only_there)};
    write_filled(writer, "@, the oldest kept state, @; it alone holds #@: ", texts, &only_there);
}

void write_left_after_commit(TextWriter& writer, const AreaKind& kind, TextView name) {
    const TextView texts[] = {name, kind.work_file_name};
    write_filled(writer,
                 "@ holds the old content of a run stopped after its change; the next SORT, MOVE "
                 "or UNDO puts it in place as @, each kept state moving up one",
                 texts, nullptr);
}
