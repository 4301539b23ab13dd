// The operations by part: the listing in the first part, which DOS enters; the moves of areas
// in the second; the checks in the third; the kept states in the fourth; the sort in the fifth.
#include "dos/commands/command_parts.h"

CommandPart part_of(DosOperation operation) {
    switch (operation) {
    case DosOperation::Sort:
        return CommandPart::Sorting;
    case DosOperation::Move:
        return CommandPart::Changes;
    case DosOperation::Check:
        return CommandPart::History;
    case DosOperation::Undo:
    case DosOperation::History:
        return CommandPart::States;
    case DosOperation::Areas:
        break;
    }
    return CommandPart::Listing;
}
