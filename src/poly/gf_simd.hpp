// The byte-parallel evaluation behind the classical path, one variant per instruction set.
//
// A received word or a locator evaluated at many powers α^l is Σ_j c_j·(α^(j·l))_l, one row of
// the power table per coefficient, so each variant only differs in how it multiplies a row by
// one element, with the product tables of gf/mul_tables.hpp: a 256-entry product table
// (scalar), split 4-bit tables and a byte shuffle (AVX2), or the 8×8 bit matrix of "multiply
// by f" applied with GF2P8AFFINEQB (GFNI). Every variant returns the same bytes as the plain
// log/antilog reference.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rsl {

// The rows are derived from 0x11d directly, not from gf_exp, so they are valid before
// gf_init_tables has run.
// Plain arrays, so that the variant files, compiled for other instruction sets, instantiate
// no inline library code the rest of the core could end up sharing.
struct GfSimdTables {
    // power[j][l] = α^(j·l mod 255) for j < 255 and l < power_row; rows run past 255 so that
    // whole vectors starting below 256 stay inside the row.
    static constexpr std::size_t power_row = 320;
    uint8_t power[255][power_row];
};
const GfSimdTables& gf_simd_tables();

// out[t] = c(α^(l0 + t)) for t < count, c given by len bytes c_0 … c_(len−1), lowest first.
// Requires l0 + count ≤ 256 (std::invalid_argument otherwise); the variants below trust it.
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

}  // namespace rsl
