// Running out of memory at a chosen point: the test executable is linked so that its own calls
// to malloc and realloc pass through a budget, and SORT and MOVE take the blocks that hold their
// names, orders and layouts that way (areas/memory_block.h). (The compiler may turn a realloc of
// nothing into a malloc, hence both.)
#pragma once

#include <cstddef>

// From now on, an allocation fails once the bytes asked for since this call would exceed
// `bytes`. Meant for a child process, such as the body of a death test.
void limit_allocations(std::size_t bytes);
