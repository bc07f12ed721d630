// Whole-row forms of "multiply by f" in GF(2^8) mod 0x11d, one per instruction set: a full
// product table (scalar), split 4-bit tables for a byte shuffle (AVX2), and the 8×8 bit matrix
// of GF2P8AFFINEQB (GFNI). They are built at compile time by carry-less multiplication, so
// they do not wait for gf_init_tables().
#pragma once

#include <array>
#include <cstdint>

namespace rsl {

// gf_mul_table[f][b] = f·b.
extern const std::array<std::array<uint8_t, 256>, 256> gf_mul_table;

// f·n and f·(n << 4) for n = 0..15: f·b = lo[b & 15] ^ hi[b >> 4].
struct NibbleTables {
    std::array<uint8_t, 16> lo, hi;
};
extern const std::array<NibbleTables, 256> gf_nibble_tables;

// GF2P8AFFINEQB gives output bit i the parity of (byte 7−i of the matrix) AND x; byte 7−i is
// therefore bit i of f·2^j for j = 0..7.
extern const std::array<uint64_t, 256> gf_affine_matrix;

}  // namespace rsl
