// Running out of memory at a chosen point: the test executable is linked so that its own calls
// to malloc and realloc pass through a budget, and the sort takes all of its large blocks that
// way. (The compiler may turn a realloc of nothing into a malloc, hence both.) A first block of
// 8 MiB or more comes from aligned_alloc instead, which the budget does not see; the tests that
// use it stay far below that.
#pragma once

#include <cstddef>

// From now on, an allocation fails once the bytes asked for since this call would exceed
// `bytes`. Meant for a child process, such as the body of a death test.
void limit_allocations(std::size_t bytes);
