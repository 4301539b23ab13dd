// Growable arrays of plain items whose allocation can fail without throwing, so that an operation
// can say in its own words that memory ran out instead of ending abruptly. They take memory
// from the host's allocator, so a freestanding build has none of them.
#pragma once

#include "rules/basic_types.h"

#if ZELMOR_HOSTED

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "platform/system.h"

inline constexpr std::size_t large_block_size = 256 * 1024;

template <typename Item> struct MemoryBlock {
    static_assert(std::is_trivially_copyable_v<Item>, "items are moved as plain bytes");

    Item* items = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;

    MemoryBlock() = default;
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;
    ~MemoryBlock() {
        std::free(items);
    }
};

// Makes room for at least `capacity` items; false when the memory is not there.
template <typename Item>
[[nodiscard]] bool reserve_items(MemoryBlock<Item>& block, std::size_t capacity) {
    if (capacity <= block.capacity)
        return true;
    if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(Item))
        return false;
    const std::size_t size = capacity * sizeof(Item);
    void* grown = block.capacity == 0 && size >= large_block_size
                      ? take_fresh_block(size)
                      : std::realloc(static_cast<void*>(block.items), size);
    if (grown == nullptr)
        return false;
    block.items = static_cast<Item*>(grown);
    block.capacity = capacity;
    return true;
}

// Room for `extra` more items, growing by doubling so that appends stay linear overall.
template <typename Item>
[[nodiscard]] bool reserve_more_items(MemoryBlock<Item>& block, std::size_t extra) {
    if (block.capacity - block.count >= extra)
        return true;
    if (extra > std::numeric_limits<std::size_t>::max() - block.count)
        return false;
    const std::size_t needed = block.count + extra;
    return reserve_items(block, std::max({needed, block.capacity * 2, std::size_t{64}}));
}

template <typename Item>
[[nodiscard]] bool append_item(MemoryBlock<Item>& block, const Item& item) {
    if (!reserve_more_items(block, 1))
        return false;
    block.items[block.count++] = item;
    return true;
}

#endif
