/*
 * One shift-and-xor multiply fills all three tables, so they agree on every product f·b. Each is
 * indexed by f first: one lookup yields all that scaling a row by f needs.
 */
#include "interp/mul_tables.hpp"

namespace rsl {
namespace {

constexpr uint8_t clmul_mod(uint8_t a, uint8_t b) {
    unsigned p = 0, x = a;
    for (int j = 0; j < 8; ++j, x <<= 1) {
        // Reducing before the xor keeps x, which is a·2^j, below 256, so p fits a byte: 0x80·2
        // shifts to 0x100, then becomes 0x1d.
        if (x & 0x100) x ^= 0x11d;
        if (b >> j & 1) p ^= x;
    }
    return static_cast<uint8_t>(p);
}

constexpr auto make_mul_table() {
    std::array<std::array<uint8_t, 256>, 256> t{};
    for (unsigned f = 0; f < 256; ++f)
        for (unsigned b = 0; b < 256; ++b) t[f][b] = clmul_mod(uint8_t(f), uint8_t(b));
    return t;
}

constexpr auto make_nibble_tables() {
    std::array<NibbleTables, 256> t{};
    for (unsigned f = 0; f < 256; ++f)
        for (unsigned n = 0; n < 16; ++n) {
            t[f].lo[n] = clmul_mod(uint8_t(f), uint8_t(n));
            t[f].hi[n] = clmul_mod(uint8_t(f), uint8_t(n << 4));
        }
    return t;
}

constexpr auto make_affine_matrices() {
    std::array<uint64_t, 256> t{};
    for (unsigned f = 0; f < 256; ++f) {
        uint64_t M = 0;
        for (int i = 0; i < 8; ++i) {
            uint64_t row = 0;
            for (int j = 0; j < 8; ++j) {
                const uint8_t col = clmul_mod(uint8_t(f), uint8_t(1u << j));  // f·2^j
                row |= uint64_t(col >> i & 1) << j;
            }
            // Row 0 lands in the top byte, so f = 1 gives the identity as 0x0102040810204080.
            M |= row << (8 * (7 - i));
        }
        t[f] = M;
    }
    return t;
}

}  // namespace

// constinit rejects any run-time initialization, so static initializers elsewhere can already read
// these tables.
constinit const std::array<std::array<uint8_t, 256>, 256> gf_mul_table = make_mul_table();
constinit const std::array<NibbleTables, 256> gf_nibble_tables = make_nibble_tables();
constinit const std::array<uint64_t, 256> gf_affine_matrix = make_affine_matrices();

}  // namespace rsl
