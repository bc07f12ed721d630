#include "gf/row_axpy.hpp"

#include "gf/gf.hpp"
#include "gf/mul_tables.hpp"
#include "variants.hpp"

namespace rsl {

namespace {

// The block and column shapes for kernels that only have a one-row form: k source rows into
// one destination, or one source row into n rows scaled by their entries in column c.
template <void (*one)(uint8_t*, const uint8_t*, uint8_t, std::size_t)>
void rows_by_row(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                 std::size_t k, std::size_t len) {
    for (std::size_t i = 0; i < k; ++i) one(dst, src + i * stride, g[i], len);
}

template <void (*one)(uint8_t*, const uint8_t*, uint8_t, std::size_t)>
void col_by_row(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                const uint8_t* src, std::size_t len) {
    for (std::size_t r = 0; r < n; ++r) one(rows + r * stride, src, rows[r * stride + c], len);
}

template <void (*one)(uint8_t*, const uint8_t*, uint8_t, std::size_t)>
void fan_by_row(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
                std::size_t len) {
    for (std::size_t i = 0; i < n; ++i) one(dst[i], src, f[i], len);
}

}  // namespace

void row_axpy_reference(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    for (std::size_t k = 0; k < len; ++k) dst[k] ^= gf_mul(f, src[k]);
}

// The product table of f turns each byte into a lookup and an XOR, without the zero tests of
// gf_mul.
void row_axpy_scalar_in(const MulTables& t, uint8_t* dst, const uint8_t* src, uint8_t f,
                        std::size_t len) {
    if (f == 0) return;
    const uint8_t* fb = t.mul[f];
    for (std::size_t k = 0; k < len; ++k) dst[k] ^= fb[src[k]];
}

void row_axpy_scalar(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    row_axpy_scalar_in(gf_mul_tables, dst, src, f, len);
}

void rows_axpy_scalar_in(const MulTables& t, uint8_t* dst, const uint8_t* src,
                         std::size_t stride, const uint8_t* g, std::size_t k, std::size_t len) {
    for (std::size_t i = 0; i < k; ++i) row_axpy_scalar_in(t, dst, src + i * stride, g[i], len);
}

void col_axpy_scalar_in(const MulTables& t, uint8_t* rows, std::size_t n, std::size_t stride,
                        std::size_t c, const uint8_t* src, std::size_t len) {
    for (std::size_t r = 0; r < n; ++r)
        row_axpy_scalar_in(t, rows + r * stride, src, rows[r * stride + c], len);
}

void rows_axpy_reference(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                         std::size_t k, std::size_t len) {
    rows_by_row<row_axpy_reference>(dst, src, stride, g, k, len);
}

void rows_axpy_scalar(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                      std::size_t k, std::size_t len) {
    rows_by_row<row_axpy_scalar>(dst, src, stride, g, k, len);
}

void col_axpy_reference(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                        const uint8_t* src, std::size_t len) {
    col_by_row<row_axpy_reference>(rows, n, stride, c, src, len);
}

void col_axpy_scalar(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                     const uint8_t* src, std::size_t len) {
    col_by_row<row_axpy_scalar>(rows, n, stride, c, src, len);
}

void fan_axpy_reference(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
                        std::size_t len) {
    fan_by_row<row_axpy_reference>(dst, f, n, src, len);
}

void fan_axpy_scalar(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
                     std::size_t len) {
    fan_by_row<row_axpy_scalar>(dst, f, n, src, len);
}

void fan_axpy_scalar_in(const MulTables& t, uint8_t* const* dst, const uint8_t* f,
                        std::size_t n, const uint8_t* src, std::size_t len) {
    for (std::size_t i = 0; i < n; ++i) row_axpy_scalar_in(t, dst[i], src, f[i], len);
}

// From the top down, so that r[k − 1] is still the old one when r[k] is made.
void shift_axpy_reference(uint8_t* r, uint8_t c, std::size_t len) {
    if (len == 0) return;
    r[len] = r[len - 1];
    for (std::size_t k = len - 1; k > 0; --k) r[k] = r[k - 1] ^ gf_mul(c, r[k]);
    r[0] = gf_mul(c, r[0]);
}

void shift_axpy_scalar_in(const MulTables& t, uint8_t* r, uint8_t c, std::size_t len) {
    if (len == 0) return;
    const uint8_t* cb = t.mul[c];
    r[len] = r[len - 1];
    for (std::size_t k = len - 1; k > 0; --k) r[k] = r[k - 1] ^ cb[r[k]];
    r[0] = cb[r[0]];
}

void shift_axpy_scalar(uint8_t* r, uint8_t c, std::size_t len) {
    shift_axpy_scalar_in(gf_mul_tables, r, c, len);
}

constinit const Variants<AxpyKernels> axpy_variants({
    .reference = AxpyKernels{row_axpy_reference, rows_axpy_reference, col_axpy_reference,
                             fan_axpy_reference, shift_axpy_reference},
    .scalar = AxpyKernels{row_axpy_scalar, rows_axpy_scalar, col_axpy_scalar, fan_axpy_scalar,
                          shift_axpy_scalar},
#if defined(RSL_X86_KERNELS)
    .avx2 = AxpyKernels{row_axpy_avx2, rows_axpy_avx2, col_axpy_avx2, fan_axpy_avx2,
                        shift_axpy_avx2},
    .gfni = AxpyKernels{row_axpy_gfni, rows_axpy_gfni, col_axpy_gfni, fan_axpy_gfni,
                        shift_axpy_gfni},
#endif
});

constinit const Variants<FieldAxpyKernels> field_axpy_variants({
    .reference = FieldAxpyKernels{row_axpy_scalar_in, rows_axpy_scalar_in, col_axpy_scalar_in,
                                  fan_axpy_scalar_in, shift_axpy_scalar_in},
#if defined(RSL_X86_KERNELS)
    .avx2 = FieldAxpyKernels{row_axpy_avx2_in, rows_axpy_avx2_in, col_axpy_avx2_in,
                             fan_axpy_avx2_in, shift_axpy_avx2_in},
    .gfni = FieldAxpyKernels{row_axpy_gfni_in, rows_axpy_gfni_in, col_axpy_gfni_in,
                             fan_axpy_gfni_in, shift_axpy_gfni_in},
#endif
});

void row_axpy(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    axpy_variants.active().one(dst, src, f, len);
}

}  // namespace rsl
