// The few basic types the rules are written in: sizes and fixed-width numbers, a view of
// characters, a view of items and an array of fixed length. A hosted build takes them from the
// standard library, so that its callers keep their own types; a freestanding build (the DOS
// program, which has no C++ library) gets the least of each that the rules use, written in
// freestanding_types.h. Whatever in the rules needs the host's allocator or std::string
// stands behind ZELMOR_HOSTED.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if __STDC_HOSTED__
#define ZELMOR_HOSTED 1
#else
#define ZELMOR_HOSTED 0
#endif

#if ZELMOR_HOSTED

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

using TextView = std::string_view;
template <typename Item> using ItemView = std::span<Item>;
template <typename Item, size_t length> using FixedArray = std::array<Item, length>;

inline int compare_bytes(const void* first, const void* second, size_t size) {
    return std::memcmp(first, second, size);
}

inline void fill_bytes(void* bytes, unsigned char value, size_t size) {
    std::memset(bytes, value, size);
}

// The standard's, so that the host's inner loops compile as they always did.
template <typename Number> constexpr Number smaller(Number first, Number second) {
    return std::min(first, second);
}

template <typename Number> constexpr Number larger(Number first, Number second) {
    return std::max(first, second);
}

#else

#include "rules/freestanding_types.h"

using freestanding::TextView;
template <typename Item> using ItemView = freestanding::ItemView<Item>;
template <typename Item, size_t length> using FixedArray = freestanding::FixedArray<Item, length>;

// The program that links the rules brings memcmp and memset, which a compiler may call anyway.
inline int compare_bytes(const void* first, const void* second, size_t size) {
    return __builtin_memcmp(first, second, size);
}

inline void fill_bytes(void* bytes, unsigned char value, size_t size) {
    __builtin_memset(bytes, value, size);
}

template <typename Number> constexpr Number smaller(Number first, Number second) {
    return second < first ? second : first;
}

template <typename Number> constexpr Number larger(Number first, Number second) {
    return first < second ? second : first;
}

#endif
