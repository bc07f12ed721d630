// A bijection of bytes applied to runs of symbols, the way words of another convention enter
// and leave the decoder: a field isomorphism, a change of basis, or any table. Both of the
// first are GF(2)-linear, and a linear map is also applied as its 8×8 bit matrix: two VPSHUFB
// of its 4-bit halves per 32 bytes (AVX2), one GF2P8AFFINEQB per 64 (GFNI). A table that is not
// linear is looked up byte by byte whatever the instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rsl {

struct ByteMap {
    uint8_t table[256];
    bool linear;
    uint8_t lo[16], hi[16];  // when linear: table[b] = lo[b & 15] ^ hi[b >> 4]
    uint64_t affine;         // when linear: GF2P8AFFINEQB's matrix of table (gf/mul_tables.hpp)
};

// The map of table[0 … size), size a power of two from 2 to 256. Bytes from size on, which no
// symbol of a field of size elements reaches, keep their high bits: b ↦ table[b mod size] ^
// (b − b mod size) when the table is linear, b itself otherwise, so that the map stays a
// bijection of all bytes and every variant agrees on all of them.
ByteMap byte_map(const uint8_t* table, std::size_t size);

// dst[i] = M(src[i]) for i < len, or M(src[len − 1 − i]) when reversed. dst may be src when
// not reversed; otherwise the two do not overlap.
void map_bytes(const ByteMap& M, const uint8_t* src, std::size_t len, uint8_t* dst,
               bool reversed = false);
void map_bytes_reference(const ByteMap& M, const uint8_t* src, std::size_t len, uint8_t* dst,
                         bool reversed = false);

}  // namespace rsl
