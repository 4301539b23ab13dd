// The budget behind the linker's --wrap=malloc and --wrap=realloc: the wrappers fail a request
// that would overdraw it and pass every other one on.
#include "tests/support/allocation_budget.h"

#include <limits>

namespace {
constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();
std::size_t remaining_bytes = unlimited;

bool draw_from_budget(std::size_t size) {
    if (remaining_bytes == unlimited)
        return true;
    if (size > remaining_bytes)
        return false;
    remaining_bytes -= size;
    return true;
}
} // namespace

extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __real_realloc(void* block, std::size_t size);

extern "C" void* __wrap_malloc(std::size_t size) {
    return draw_from_budget(size) ? __real_malloc(size) : nullptr;
}

extern "C" void* __wrap_realloc(void* block, std::size_t size) {
    return draw_from_budget(size) ? __real_realloc(block, size) : nullptr;
}

void limit_allocations(std::size_t bytes) {
    remaining_bytes = bytes;
}
