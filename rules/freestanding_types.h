// The least of a view of characters, a view of items and an array of fixed length that the
// rules use, for a build that has no C++ library. Nothing here needs more than the compiler's
// own stddef.h, so the hosted tests hold it against the standard library's types.
#pragma once

#include <stddef.h>

namespace freestanding {

// Characters that lie elsewhere, as the rules read them: the kinds' texts, names in records,
// the index's lines.
class TextView {
  public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    constexpr TextView() = default;
    constexpr TextView(const char* text, size_t size) : text_(text), size_(size) {}
    constexpr TextView(const char* text) : text_(text), size_(0) {
        while (text[size_] != '\0')
            ++size_;
    }

    constexpr const char* data() const {
        return text_;
    }
    constexpr size_t size() const {
        return size_;
    }
    constexpr bool empty() const {
        return size_ == 0;
    }
    constexpr const char* begin() const {
        return text_;
    }
    constexpr const char* end() const {
        return text_ + size_;
    }
    constexpr char operator[](size_t position) const {
        return text_[position];
    }
    constexpr char back() const {
        return text_[size_ - 1];
    }
    constexpr void remove_prefix(size_t count) {
        text_ += count;
        size_ -= count;
    }
    constexpr TextView substr(size_t position, size_t count = npos) const {
        const size_t rest = size_ - position;
        return TextView(text_ + position, count < rest ? count : rest);
    }
    constexpr size_t find(char letter, size_t from = 0) const {
        for (size_t position = from; position < size_; ++position) {
            if (text_[position] == letter)
                return position;
        }
        return npos;
    }
    friend constexpr bool operator==(TextView first, TextView second) {
        if (first.size_ != second.size_)
            return false;
        for (size_t position = 0; position < first.size_; ++position) {
            if (first.text_[position] != second.text_[position])
                return false;
        }
        return true;
    }

  private:
    const char* text_ = nullptr;
    size_t size_ = 0;
};

// Items that lie elsewhere, one after the other.
template <typename Item> class ItemView {
  public:
    constexpr ItemView() = default;
    constexpr ItemView(Item* items, size_t size) : items_(items), size_(size) {}

    constexpr Item* data() const {
        return items_;
    }
    constexpr size_t size() const {
        return size_;
    }
    constexpr Item* begin() const {
        return items_;
    }
    constexpr Item* end() const {
        return items_ + size_;
    }
    constexpr Item& operator[](size_t index) const {
        return items_[index];
    }

  private:
    Item* items_ = nullptr;
    size_t size_ = 0;
};

// A plain array of fixed length, copied as a whole; its member is public so that it is filled
// as an aggregate.
template <typename Item, size_t length> struct FixedArray {
    Item items[length];

    static constexpr size_t size() {
        return length;
    }
    constexpr Item* data() {
        return items;
    }
    constexpr const Item* data() const {
        return items;
    }
    constexpr Item* begin() {
        return items;
    }
    constexpr const Item* begin() const {
        return items;
    }
    constexpr Item* end() {
        return items + length;
    }
    constexpr const Item* end() const {
        return items + length;
    }
    constexpr Item& operator[](size_t index) {
        return items[index];
    }
    constexpr const Item& operator[](size_t index) const {
        return items[index];
    }
};

} // namespace freestanding
