// The byte-parallel field kernels behind the classical path, one variant per instruction set.
//
// Both kernels are products of a scalar with a row of field elements: a received word or a
// locator evaluated at many powers α^l is Σ_j c_j·(α^(j·l))_l, one row of the power table per
// coefficient; a Gauss–Jordan step is dst ^= f·src. The rows are read from tables built once,
// so each variant only differs in how it multiplies a row by one element: a 256-entry product
// table (scalar), split 4-bit tables and a byte shuffle (AVX2), or the 8×8 bit matrix of
// "multiply by f" applied with GF2P8AFFINEQB (GFNI). Every variant returns the same bytes as
// the plain log/antilog reference.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rsl {

// The tables are derived from 0x11d directly, not from gf_exp, so they are valid before
// gf_init_tables has run.
// Plain arrays, so that the variant files, compiled for other instruction sets, instantiate
// no inline library code the rest of the core could end up sharing.
struct GfSimdTables {
    // power[j][l] = α^(j·l mod 255) for j < 255 and l < power_row; rows run past 255 so that
    // whole vectors starting below 256 stay inside the row.
    static constexpr std::size_t power_row = 320;
    uint8_t power[255][power_row];
    uint8_t mul[256][256];     // mul[a][b] = a·b
    uint8_t nib_lo[256][16];   // nib_lo[a][x] = a·x
    uint8_t nib_hi[256][16];   // nib_hi[a][x] = a·(x << 4)
    uint64_t affine[256];      // GF2P8AFFINEQB matrix of b ↦ a·b
};
const GfSimdTables& gf_simd_tables();

// out[t] = c(α^(l0 + t)) for t < count, c given by len bytes c_0 … c_(len−1), lowest first.
// Requires l0 + count ≤ 256.
void eval_alpha_powers(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                       uint8_t* out);
void eval_alpha_powers_reference(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                                 uint8_t* out);
void eval_alpha_powers_scalar(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                              uint8_t* out);
void eval_alpha_powers_avx2(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                            uint8_t* out);
void eval_alpha_powers_gfni_avx512(const uint8_t* c, std::size_t len, unsigned l0,
                                   unsigned count, uint8_t* out);

// dst[l] ^= f·src[l] for l < len.
void gf_axpy(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);
void gf_axpy_reference(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);
void gf_axpy_scalar(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);
void gf_axpy_avx2(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);
void gf_axpy_gfni_avx512(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);

}  // namespace rsl
