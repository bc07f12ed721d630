/*
 * Sums and scales byte products over GF(2^8) with plain byte loops, then lists these loops beside
 * the vector kernels in four variant tables. The reference loops multiply through gf_mul, the
 * scalar ones through the product tables. Vector entries exist only where RSL_X86_KERNELS is
 * defined.
 */
#include "gf/row_dot.hpp"

#include <algorithm>

#include "gf/gf.hpp"
#include "variants.hpp"

namespace rsl {

// Addition in the field is XOR, so nothing carries between bytes and an empty row gives 0.
uint8_t row_dot_reference(const uint8_t* a, const uint8_t* b, std::size_t len) {
    uint8_t s = 0;
    for (std::size_t k = 0; k < len; ++k) s ^= gf_mul(a[k], b[k]);
    return s;
}

uint8_t row_dot_scalar_in(const MulTables& t, const uint8_t* a, const uint8_t* b,
                          std::size_t len) {
    uint8_t s = 0;
    for (std::size_t k = 0; k < len; ++k) s ^= t.mul[a[k]][b[k]];
    return s;
}

uint8_t row_dot_scalar(const uint8_t* a, const uint8_t* b, std::size_t len) {
    return row_dot_scalar_in(gf_mul_tables, a, b, len);
}

void row_dots_scaled_reference(uint8_t* out, const std::size_t* off, const std::size_t* len,
                               const uint8_t* c, std::size_t rows, const uint8_t* x) {
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t X = 0; X < len[i]; ++X) out[off[i] + X] = gf_mul(c[i], x[X]);
}

void row_times_reference(uint8_t* dst, const uint8_t* a, std::size_t len) {
    for (std::size_t k = 0; k < len; ++k) dst[k] = gf_mul(dst[k], a[k]);
}

// x^(j+1)·b = x·(x^j·b): a doubling, and x^8 = x^4 + x^3 + x^2 + 1 where the top bit falls off.
void row_multiples32(const uint8_t* b, uint8_t* multiples) {
    // Row 0 is b unchanged; the rows must then be filled in rising j, since each is doubled from
    // the one before it.
    std::copy_n(b, 32, multiples);
    for (std::size_t j = 1; j < 8; ++j)
        for (std::size_t k = 0; k < 32; ++k) {
            const uint8_t v = multiples[32 * (j - 1) + k];
            // For v = 0x80 the shift leaves 0 after the cast and the result is 0x1d; for v = 0x53
            // the top bit is clear and it is 0xa6.
            multiples[32 * j + k] = uint8_t(v << 1) ^ (v & 0x80 ? 0x1d : 0);
        }
}

// The multiples' first row is b itself.
void row_dots32_reference(const uint8_t* a, const uint8_t* multiples, std::size_t n,
                          uint8_t* out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = row_dot_reference(a, multiples + 256 * i, 32);
}

namespace {

void row_dots32_scalar(const uint8_t* a, const uint8_t* multiples, std::size_t n,
                       uint8_t* out) {
    // Blocks lie 256 bytes apart (8 multiples of 32 bytes), and only the first 32 of each are read
    // here.
    for (std::size_t i = 0; i < n; ++i) out[i] = row_dot_scalar(a, multiples + 256 * i, 32);
}

void row_dots_scaled_scalar(uint8_t* out, const std::size_t* off, const std::size_t* len,
                            const uint8_t* c, std::size_t rows, const uint8_t* x) {
    for (std::size_t i = 0; i < rows; ++i) {
        // c[i] is fixed along a row, so its table row is looked up once. A zero c[i] still writes
        // len[i] zeros, because out is overwritten, not added to.
        const uint8_t* times_c = gf_mul_tables.mul[c[i]];
        for (std::size_t X = 0; X < len[i]; ++X) out[off[i] + X] = times_c[x[X]];
    }
}

void row_times_scalar(uint8_t* dst, const uint8_t* a, std::size_t len) {
    // Each dst[k] is read before it is written, so passing dst as a squares the row in place.
    for (std::size_t k = 0; k < len; ++k) dst[k] = gf_mul_tables.mul[dst[k]][a[k]];
}

// The variants that keep rows as they are: no preparation, and their dot product once per row
// of the block.
void row_dots_prepare_none(uint8_t*, std::size_t) {}

template <RowDot dot>
void dots_by_rows(const uint8_t* a, std::size_t len, const uint8_t* b, std::size_t stride,
                  std::size_t nb, uint8_t* out) {
    for (std::size_t j = 0; j < nb; ++j) out[j] = dot(a, b + j * stride, len);
}

}  // namespace

constinit const Variants<RowDot> row_dot_variants({
    .reference = row_dot_reference,
    .scalar = row_dot_scalar,
#if defined(RSL_X86_KERNELS)
    .avx2 = row_dot_avx2,
    .gfni = row_dot_gfni,
#endif
});

// The four functions of one entry belong together: the gfni dots expects b as its own prepare or
// scaled wrote it, while the other entries read plain bytes.
constinit const Variants<RowDots> row_dots_variants({
    .reference = RowDots{row_dots_prepare_none, dots_by_rows<row_dot_reference>,
                         row_dots_scaled_reference, row_times_reference},
    .scalar = RowDots{row_dots_prepare_none, dots_by_rows<row_dot_scalar>,
                      row_dots_scaled_scalar, row_times_scalar},
#if defined(RSL_X86_KERNELS)
    .avx2 = RowDots{row_dots_prepare_none, dots_by_rows<row_dot_avx2>, row_dots_scaled_scalar,
                    row_times_scalar},
    .gfni = RowDots{row_dots_prepare_phi, row_dots_gfni, row_dots_scaled_gfni, row_times_gfni},
#endif
});

// The avx2 kernel reads all eight multiples, so callers must fill all 256 bytes per row whichever
// entry runs.
constinit const Variants<RowDots32> row_dots32_variants({
    .reference = row_dots32_reference,
    .scalar = row_dots32_scalar,
#if defined(RSL_X86_KERNELS)
    .avx2 = row_dots32_avx2,
#endif
});

// gf_mul takes no tables and so cannot follow t into another field.
constinit const Variants<FieldRowDot> field_row_dot_variants({
    .reference = row_dot_scalar_in,
#if defined(RSL_X86_KERNELS)
    .avx2 = row_dot_avx2_in,
    .gfni = row_dot_gfni_in,
#endif
});

}  // namespace rsl
