// Running short of memory on purpose: a process can lower its own address-space limit to what
// it uses now plus some headroom, so that a later large allocation fails as on a full machine.
#pragma once

#include <cstddef>

// False under AddressSanitizer, whose shadow memory needs far more address space than any
// limit that would show a shortage.
bool address_space_can_be_limited();

// Lowers the limit to the current size plus `headroom_bytes`; aborts if it cannot.
void limit_address_space(std::size_t headroom_bytes);
