// GF(2^8) in polynomial basis modulo x^8 + x^4 + x^3 + x^2 + 1 (0x11d), generator α = 2.
//
// All field arithmetic reads four process-wide tables. They are constant-initialised (built at
// compile time), so no caller can read them before they are filled.
#pragma once

#include <array>
#include <cstdint>

namespace rsl {

extern const std::array<uint8_t, 512> gf_exp;      // α^(i mod 255), doubled so log sums need no reduction
extern const std::array<uint8_t, 256> gf_log;      // gf_log[α^i] = i; gf_log[0] = 0 is a placeholder
extern const std::array<uint8_t, 256> gf_pow;      // α^i for 0 <= i <= 255
extern const std::array<uint8_t, 256> gf_inv_pow;  // α^(-i) for 0 <= i <= 255
extern const uint8_t gf_tables_ready;              // 1: the tables are filled

// The module's initialisation step, run before any function is registered. The tables are
// built at compile time, so it has nothing left to do.
inline void gf_init_tables() {}

// A caller's integer as a field element: its low byte (of the two's complement, so −1 is 255).
// The entry points apply it (decoder/entry.hpp); kernels are given field elements.
constexpr uint8_t low_byte(int32_t v) { return static_cast<uint8_t>(v & 0xff); }

inline uint8_t gf_mul(uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) return 0;
    return gf_exp[gf_log[a] + gf_log[b]];
}

// a^(-1) for a != 0. gf_inv(0) is 1 (gf_log[0] is 0), not an error: callers that can meet 0
// must test for it themselves.
inline uint8_t gf_inv(uint8_t a) { return gf_exp[255 - gf_log[a]]; }

// a / b for b != 0.
inline uint8_t gf_div(uint8_t a, uint8_t b) {
    if (a == 0) return 0;
    return gf_exp[gf_log[a] + 255 - gf_log[b]];
}

}  // namespace rsl
