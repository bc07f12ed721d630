// The dot product Σ_k a[k]·b[k] of two byte rows over GF(2^8), one variant per instruction set
// (common/dispatch.hpp): what Kötter's iteration at multiplicity 1 reads a discrepancy with,
// g(x0, y0) being g's coefficients against the values of its monomials at the point.
//
// The vector variants never reduce a product: with acc_j the XOR of the a[k] whose b[k] has
// bit j set, Σ a[k]·b[k] = Σ_j x^j·acc_j (b[k] = Σ_j bit_j·x^j in the polynomial basis), so the
// inner loop is masks and XORs, and one Horner pass in x at the end does the field's work.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/dispatch.hpp"
#include "gf/mul_tables.hpp"

namespace rsl {

using RowDot = uint8_t (*)(const uint8_t* a, const uint8_t* b, std::size_t len);

extern const Variants<RowDot> row_dot_variants;

uint8_t row_dot_reference(const uint8_t* a, const uint8_t* b, std::size_t len);

// The same in any field GF(2^m) (gf/field.hpp), given its product tables t; in the reference
// slot, the scalar table kernel. Bytes must be elements of that field.
using FieldRowDot = uint8_t (*)(const MulTables& t, const uint8_t* a, const uint8_t* b,
                                std::size_t len);

extern const Variants<FieldRowDot> field_row_dot_variants;

// One row against a block of rows: out[j] = Σ_{k<len} a[k]·b_j[k] for j < nb, b_j the row at
// b + j·stride, which is in the variant's own form: put there by `prepare`, or written so by
// `scaled` (a block read by many rows pays for that once). Default field only. GFNI keeps b as
// φ(b) (row_dot_gfni.cpp), so each chunk of b costs one GF2P8MULB; the other variants keep b
// as it is and loop over their dot product.
//   scaled: out[off[i] + X] = c[i]·x[X] for X < len[i], i < rows, in that form; nothing else
//           is written (the values of a point's monomials, row by row of the support)
//   times:  dst[k] = dst[k]·a[k] for k < len, both rows as they are (no form of their own)
struct RowDots {
    void (*prepare)(uint8_t* b, std::size_t len);
    void (*dots)(const uint8_t* a, std::size_t len, const uint8_t* b, std::size_t stride,
                 std::size_t nb, uint8_t* out);
    void (*scaled)(uint8_t* out, const std::size_t* off, const std::size_t* len,
                   const uint8_t* c, std::size_t rows, const uint8_t* x);
    void (*times)(uint8_t* dst, const uint8_t* a, std::size_t len);
};

extern const Variants<RowDots> row_dots_variants;

// One row a of 32 bytes against n rows b_i of 32 bytes, each kept as its 8 multiples x^j·b_i
// (256 bytes, as row_multiples32 writes them): out[i] = Σ_k a[k]·b_i[k] = Σ_j Σ_{k: bit j of
// a[k]} (x^j·b_i)[k]. The derivatives of a folded row at a point, read against the same rows
// for every polynomial: with the multiples made once per point, the vector variant only picks
// bytes by a's bits and adds them. Default field only.
using RowDots32 = void (*)(const uint8_t* a, const uint8_t* multiples, std::size_t n,
                           uint8_t* out);

extern const Variants<RowDots32> row_dots32_variants;

void row_multiples32(const uint8_t* b, uint8_t* multiples);
void row_dots32_reference(const uint8_t* a, const uint8_t* multiples, std::size_t n,
                          uint8_t* out);

void row_dots_scaled_reference(uint8_t* out, const std::size_t* off, const std::size_t* len,
                               const uint8_t* c, std::size_t rows, const uint8_t* x);
void row_times_reference(uint8_t* dst, const uint8_t* a, std::size_t len);

}  // namespace rsl
