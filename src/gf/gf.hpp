// GF(2^8) in polynomial basis modulo x^8 + x^4 + x^3 + x^2 + 1 (0x11d), generator α = 2.
//
// All field arithmetic reads five process-wide tables. They are zero until gf_init_tables()
// runs (the extension module does so before it registers any function) and read-only after.
#pragma once

#include <array>
#include <cstdint>

namespace rsl {

extern std::array<uint8_t, 512> gf_exp;      // α^(i mod 255), doubled so log sums need no reduction
extern std::array<uint8_t, 256> gf_log;      // gf_log[α^i] = i; gf_log[0] = 0 is a placeholder
extern std::array<uint8_t, 256> gf_pow;      // α^i for 0 <= i <= 255
extern std::array<uint8_t, 256> gf_inv_pow;  // α^(-i) for 0 <= i <= 255
extern uint8_t gf_tables_ready;

// Fills the tables once per process; later calls leave them untouched.
void gf_init_tables();

// Kernels carry elements in int32_t; only the low 8 bits take part in field operations.
constexpr uint8_t low_byte(int32_t v) { return static_cast<uint8_t>(v & 0xff); }

inline uint8_t gf_mul(uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) return 0;
    return gf_exp[gf_log[a] + gf_log[b]];
}

// a^(-1) for a != 0; 1 for a = 0, because gf_log[0] is 0.
inline uint8_t gf_inv(uint8_t a) { return gf_exp[255 - gf_log[a]]; }

// a / b for b != 0.
inline uint8_t gf_div(uint8_t a, uint8_t b) {
    if (a == 0) return 0;
    return gf_exp[gf_log[a] + 255 - gf_log[b]];
}

}  // namespace rsl
