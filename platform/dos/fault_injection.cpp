// The fault injector's count of file calls, and the environment read once at the first one.
#include "platform/dos/fault_injection.h"

#include "platform/dos/program_context.h"

namespace {
struct FaultPlan {
    bool read = false;
    uint32_t target = 0;
    InjectedFault action = InjectedFault::None;
    uint32_t count = 0;
    // For read-only files: whether the call before cleared a file's attributes.
    bool cleared = false;
    // Whether the area file is told read-only, all calls made as usual.
    bool area_file_read_only = false;
};

FaultPlan plan;

constexpr uint8_t file_functions[] = {0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41,
                                      0x42, 0x43, 0x56, 0x57, 0x5B, 0x68};
} // namespace

static bool is_file_function(uint8_t function) {
    for (const uint8_t file_function : file_functions) {
        if (file_function == function)
            return true;
    }
    return false;
}

// "12" fails the 12th call, "12E" ends the program there, "12S" fails it as a sharing
// violation, "12W" writes before it as another program, "1R" makes every file read-only and
// "1F" the area file (the number counts for nothing there), "12C" presses Ctrl-C before it, "12A"
// and "12N" abort it at a critical error; anything else injects nothing.
static void read_plan() {
    plan.read = true;
    char value[16];
    if (find_environment("ZELMOR_FAULT", value, sizeof value) != Lookup::Found)
        return;
    size_t position = 0;
    for (; value[position] >= '0' && value[position] <= '9' && position < 9; ++position)
        plan.target = plan.target * 10 + static_cast<uint32_t>(value[position] - '0');
    // "F" fails no call: it only changes what the attribute queries tell.
    static constexpr char marks[] = "ESWRFCAN";
    static constexpr InjectedFault marked_faults[] = {
        InjectedFault::End,         InjectedFault::Share,
        InjectedFault::WriteBefore, InjectedFault::ReadOnly,
        InjectedFault::None,        InjectedFault::Break,
        InjectedFault::Abort,       InjectedFault::AbortWithoutFail};
    const char how = value[position];
    size_t mark = 0;
    while (marks[mark] != '\0' && marks[mark] != how)
        ++mark;
    const bool marked = marks[mark] != '\0';
    if (plan.target == 0 || value[position + (marked ? 1 : 0)] != '\0')
        return;
    plan.area_file_read_only = how == 'F';
    plan.action = marked ? marked_faults[mark] : InjectedFault::Fail;
}

InjectedFault injected_fault(uint16_t ax) {
    const auto function = static_cast<uint8_t>(ax >> 8);
    if (!is_file_function(function))
        return InjectedFault::None;
    if (!plan.read)
        read_plan();
    if (plan.action == InjectedFault::ReadOnly) {
        const bool denied = function == 0x41 && !plan.cleared;
        plan.cleared = ax == 0x4301;
        return denied ? InjectedFault::ReadOnly : InjectedFault::None;
    }
    if (plan.action == InjectedFault::None || ++plan.count != plan.target)
        return InjectedFault::None;
    return plan.action;
}

// The area files are the only files of the tool's whose names end in ".RA"; the read-only
// attribute is 01h.
uint16_t injected_attributes(const char* path) {
    if (!plan.area_file_read_only)
        return 0;
    const char* end = path;
    while (*end != '\0')
        ++end;
    return end - path > 3 && end[-3] == '.' && end[-2] == 'R' && end[-1] == 'A' ? 1 : 0;
}
