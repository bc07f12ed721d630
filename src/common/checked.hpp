// Sizes and signed 32-bit arithmetic on the integers the entry points are given unchecked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

namespace rsl {

// A negative size is the standard containers' length error; its message is ours so that it
// reads the same whatever standard library the module is built with.
inline std::size_t checked_size(int64_t n) {
    if (n < 0) throw std::length_error("vector too long");
    return static_cast<std::size_t>(n);
}

// Signed 32-bit arithmetic with two's-complement wrap-around, computed in unsigned so that
// overflow is defined behaviour.
constexpr int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}


// Truncating signed 32-bit division. INT32_MIN / -1 wraps to INT32_MIN, as the other helpers
// wrap; division by zero, which has no value, gives 0 instead of trapping.
constexpr int32_t div32(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return sub32(0, a);
    return a / b;
}

// A double converted to int32_t. NaN and values outside the 32-bit range give INT32_MIN (the
// "integer indefinite" of the x86 conversion), so an undefined quantity ranks below every
// other integer instead of being undefined behaviour.
inline int32_t to_int32(double v) {
    if (!(v >= -2147483648.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Kernels that build results whose size follows from caller-given integers (degrees,
// multiplicities, matrix shapes) compute that size in 64 bits first and refuse absurd ones
// before allocating: Python sees MemoryError at once instead of the machine running out of
// memory. 2^24 entries is 64 MB as int32 and ~200 MB more as a Python list, and takes well
// under a second to build; the decoder's own problems stay below 2^22.
inline constexpr int64_t max_entries = int64_t{1} << 24;

inline std::size_t checked_alloc(int64_t count, int64_t limit = max_entries) {
    if (count > limit) throw std::bad_alloc();
    return checked_size(count);
}

}  // namespace rsl
