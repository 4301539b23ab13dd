// Writing the texts that quote a typed word or carry a number, for both front ends.
#include "rules/command_texts.h"

#include "rules/area_file.h"
#include "rules/area_history.h"
#include "rules/report_texts.h"

// Puts together the refusals and next steps for mistyped commands, and the lines for commands that
// would change nothing. The callers have already judged the words; these functions only choose the
// wording, quoting typed words through write_quoted and closing most refusals with the shared
// pointer to the help. Numbers arrive already read, so the last area may still stand as its
// marker.
void write_word_refusal(TextWriter& writer, TextView what, TextView word) {
    write_text(writer, what);
    write_text(writer, " ");
    write_quoted(writer, word);
    write_text(writer, help_hint_words);
}

// A known option is refused for its place and an unknown one for itself, so the quoted word opens
// the first line and closes the second.
void write_option_refusal(TextWriter& writer, TextView word, OptionKnown known) {
    if (known == OptionKnown::Known) {
        write_quoted(writer, word);
        write_text(writer, " must be the first word");
    } else {
        write_text(writer, "unknown option ");
        write_quoted(writer, word);
    }
    write_text(writer, help_hint_words);
}

void write_sort_example(TextWriter& writer, TextView kind_name) {
    write_text(writer, "for example, zelmor ");
    write_text(writer, kind_name);
    write_text(writer, " SORT ALL, or zelmor ");
    write_text(writer, kind_name);
    // The -1 in the example is read as the last area, which is why the words after it say "to the
    // last".
    write_text(writer, " SORT 5 -1 for areas 5 to the last");
    write_text(writer, help_hint_words);
}

void write_move_example(TextWriter& writer, TextView kind_name) {
    write_text(writer, "for example, zelmor ");
    write_text(writer, kind_name);
    write_text(writer, " MOVE 20 23 5 gives areas 20 to 23 the numbers 5 to 8");
    write_text(writer, help_hint_words);
}

void write_not_a_number(TextWriter& writer, TextView word) {
    write_quoted(writer, word);
    write_text(writer, " is not an area number; area numbers are whole numbers from 1 to 65535, "
                       "or -1 for the last area");
}

void write_not_a_state(TextWriter& writer, TextView word, TextView kind_name) {
    write_quoted(writer, word);
    write_text(writer, " is not the number of a kept state; UNDO takes a state from 1 to ");
    // The upper limit is taken from `kept_state_count`, while the help text spells out "1 to 10",
    // so a change of the count must reach both.
    write_number(writer, kept_state_count);
    write_text(writer, ", which zelmor ");
    write_text(writer, kind_name);
    write_text(writer, " HISTORY lists");
}

// The word is repeated as typed in the example, as it always was.
void write_preview_alone(TextWriter& writer, TextView word) {
    write_quoted(writer, word);
    write_text(writer, " needs a command after it, such as zelmor ");
    write_text(writer, word);
    write_text(writer, " MESSAGES SORT ALL");
    write_text(writer, help_hint_words);
}

void write_lower_above_upper_next_step(TextWriter& writer, uint16_t lower, uint16_t upper) {
    // The marker means the last area only as an upper number. A typed -1 as the lower area has
    // become 65535 by now, so the line explains that before it compares; both branches run on into
    // " is above the upper area ".
    if (lower == last_area_marker)
        write_text(writer, "-1 and 65535 stand for the last area only as the upper area; as the "
                           "lower area they are area 65535, which");
    else {
        write_text(writer, "the lower area ");
        write_number(writer, lower);
    }
    write_text(writer, " is above the upper area ");
    write_number(writer, upper);
    write_text(writer, "; give the lower area first");
}

// Equal ends give "area 5" and stop there; otherwise the line goes on, as in "areas 5 to 8".
static void write_areas(TextWriter& writer, uint16_t lower, uint16_t upper) {
    write_text(writer, upper == lower ? "area " : "areas ");
    write_number(writer, lower);
    if (upper == lower)
        return;
    write_text(writer, " to ");
    write_number(writer, upper);
}

void write_nothing_to_do(TextWriter& writer, Operation operation, uint16_t lower, uint16_t upper) {
    write_text(writer, "nothing to do: ");
    // MOVE is told apart first, because a single area gives equal ends there too and would
    // otherwise get the wording of a sort.
    if (operation == Operation::Move) {
        write_areas(writer, lower, upper);
        write_text(writer,
                   upper == lower ? " would move onto itself" : " would move onto themselves");
    } else if (upper == lower) {
        write_text(writer, "a sort of ");
        write_areas(writer, lower, upper);
        write_text(writer, " alone leaves it where it is");
    } else {
        // What remains is a SORT whose two numbers differ, so the reason lies in its words and no
        // range is named.
        write_text(writer, "a SORT whose fifth word is its lower area ends at once");
    }
    write_text(writer, nothing_changed_words);
}
