// The kept states on DOS as UNDO and HISTORY read them: each judged as the host build judges a
// state (a regular file of whole records, at most 65,534 areas; DOS keeps no owners and no
// links, so those checks have nothing to tell), and files of any size compared and copied in
// pieces of whole records, never a DOS call per record.
#pragma once

#include "dos/engine/area_folder.h"
#include "rules/area_history.h"
#include "rules/check_texts.h"

// Whether a state stands at its name, and where something does, whether it is a state: what is
// not is told by `problem`.
enum class StateFitness { Missing, Unfit, Fit };

struct StateFile {
    size_t number = 0;
    ShortName name;
    char path[path_room] = {};
    StateFitness fitness = StateFitness::Missing;
    StateProblem problem = StateProblem::NotRegular;
    DosHandle file = 0;
    uint32_t size = 0;
};

// Judges state `number` and, where it is fit, opens it so that no other program writes it
// meanwhile; fails where DOS cannot tell or open it.
void open_state_file(const AreaKind& kind, size_t number, StateFile& state);

// The two DOS blocks that files are read through, each a piece of whole records.
struct FilePieces {
    uint16_t first = 0;
    uint16_t second = 0;
    uint16_t size = 0;
};

// The blocks, or the tool's memory refusal with nothing changed.
void take_file_pieces(const AreaKind& kind, FilePieces& pieces);

// An area file or a state, open, and its size.
struct OpenAreaFile {
    DosHandle file = 0;
    uint32_t size = 0;
};

// How many positions hold different records in the two files (a record one file has and the
// other has not counting too), and the sums of their bytes; both are read from their start.
struct Comparison {
    uint32_t differing = 0;
    uint32_t first_sum = 0;
    uint32_t second_sum = 0;
};

// Which file's bytes are summed: a sum costs as much as the compare.
enum class Summed { Neither, First, Second };

void compare_area_files(const AreaKind& kind, const FilePieces& pieces, OpenAreaFile first,
                        OpenAreaFile second, Summed summed, Comparison& comparison);

// Writes a copy of `from`, read from its start, at `path`, committed to the disk and closed;
// where that fails, the copy is removed and the run fails.
void copy_area_file(const AreaKind& kind, const FilePieces& pieces, OpenAreaFile from,
                    const char* path);
