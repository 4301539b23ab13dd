// The run-time support that clang's freestanding code expects: the memory functions, 64-bit
// division (the 386 divides 64 bits by 32 at most) and the C++ ABI's few hooks. Built with
// -fno-builtin so that these loops are not turned back into calls of themselves.
#include "dos/runtime.h"
#include "platform/dos/dos_calls.h"
#include "platform/exit_status.h"

extern "C" {
void* memcpy(void* target, const void* source, size_t size) {
    auto* to = static_cast<unsigned char*>(target);
    const auto* from = static_cast<const unsigned char*>(source);
    for (size_t index = 0; index < size; ++index)
        to[index] = from[index];
    return target;
}

void* memmove(void* target, const void* source, size_t size) {
    auto* to = static_cast<unsigned char*>(target);
    const auto* from = static_cast<const unsigned char*>(source);
    if (to <= from)
        return memcpy(target, source, size);
    while (size > 0) {
        --size;
        to[size] = from[size];
    }
    return target;
}

void* memset(void* target, int value, size_t size) {
    auto* to = static_cast<unsigned char*>(target);
    for (size_t index = 0; index < size; ++index)
        to[index] = static_cast<unsigned char>(value);
    return target;
}

int memcmp(const void* left, const void* right, size_t size) {
    const auto* one = static_cast<const unsigned char*>(left);
    const auto* other = static_cast<const unsigned char*>(right);
    for (size_t index = 0; index < size; ++index) {
        if (one[index] != other[index])
            return one[index] < other[index] ? -1 : 1;
    }
    return 0;
}
}

namespace {
struct Quotient {
    uint64_t quotient;
    uint64_t remainder;
};
} // namespace

// Shift and subtract, a bit at a time: rare in this program, so small beats fast.
static Quotient divide(uint64_t dividend, uint64_t divisor) {
    Quotient result = {0, 0};
    if (divisor == 0)
        dos_exit(ExitStatus::Failure);
    for (int bit = 63; bit >= 0; --bit) {
        result.remainder = (result.remainder << 1) | ((dividend >> bit) & 1);
        if (result.remainder >= divisor) {
            result.remainder -= divisor;
            result.quotient |= uint64_t{1} << bit;
        }
    }
    return result;
}

static uint64_t magnitude(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

static int64_t with_sign(uint64_t value, bool negative) {
    return static_cast<int64_t>(negative ? 0 - value : value);
}

extern "C" {
uint64_t __udivdi3(uint64_t dividend, uint64_t divisor) {
    return divide(dividend, divisor).quotient;
}

uint64_t __umoddi3(uint64_t dividend, uint64_t divisor) {
    return divide(dividend, divisor).remainder;
}

int64_t __divdi3(int64_t dividend, int64_t divisor) {
    const uint64_t quotient = divide(magnitude(dividend), magnitude(divisor)).quotient;
    return with_sign(quotient, (dividend < 0) != (divisor < 0));
}

int64_t __moddi3(int64_t dividend, int64_t divisor) {
    const uint64_t remainder = divide(magnitude(dividend), magnitude(divisor)).remainder;
    return with_sign(remainder, dividend < 0);
}

// A call of a pure virtual function is a fault of the program itself.
[[noreturn]] void __cxa_pure_virtual() {
    dos_exit(ExitStatus::Failure);
}

// The program ends through AH=4Ch without running static destructors: none holds anything DOS
// does not take back at the end.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}
}

size_t text_length(const char* text) {
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}
