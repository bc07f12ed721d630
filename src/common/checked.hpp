// Sizes and integer arithmetic on values that come straight from Python callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace rsl {

// A negative size is the standard containers' length error; its message is ours so that
// Python callers see the same ValueError text whatever library the module is built with.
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

}  // namespace rsl
