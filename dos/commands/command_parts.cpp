// The operations by part: the listing and the refusals of what the DOS build does not do yet
// in the first part, which DOS enters; the changes of an area file in the second.
#include "dos/commands/command_parts.h"

CommandPart part_of(DosOperation operation) {
    switch (operation) {
    case DosOperation::Sort:
    case DosOperation::Move:
        return CommandPart::Changes;
    case DosOperation::Areas:
    case DosOperation::Check:
    case DosOperation::Undo:
    case DosOperation::History:
        break;
    }
    return CommandPart::Listing;
}
