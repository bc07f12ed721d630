// The row kernels with GFNI's bit-matrix product, 64 bytes at a time, in the field of the
// tables t (the _in forms) or the default one. Built with -mgfni -mavx512bw -mavx512vl alone.
#include <cstring>

#include "simd_x86.hpp"
#include "variants.hpp"

namespace rsl {

void row_axpy_gfni_in(const MulTables& t, uint8_t* dst, const uint8_t* src, uint8_t f,
                      std::size_t len) {
    if (f == 0) return;
    const __m512i M = affine_matrix(t, f);
    std::size_t k = 0;
    for (; k + 64 <= len; k += 64)
        store512(dst + k,
                 _mm512_xor_si512(load512(dst + k), affine_product(M, load512(src + k))));
    if (k < len) {
        const __mmask64 m = head_mask(len - k);
        const __m512i s = _mm512_maskz_loadu_epi8(m, src + k);
        const __m512i d = _mm512_maskz_loadu_epi8(m, dst + k);
        _mm512_mask_storeu_epi8(dst + k, m, _mm512_xor_si512(d, affine_product(M, s)));
    }
}

namespace {

// One pass over the k source rows for the next 64·A bytes, in A accumulators of 64 bytes:
// each destination byte is loaded and stored once for all k rows.
template <int A>
inline void block_pass(const MulTables& t, uint8_t* dst, const uint8_t* src, std::size_t stride,
                       const uint8_t* g, std::size_t k) {
    __m512i acc[A];
    for (int j = 0; j < A; ++j) acc[j] = load512(dst + 64 * j);
    for (std::size_t i = 0; i < k; ++i) {
        if (g[i] == 0) continue;
        const __m512i M = affine_matrix(t, g[i]);
        const uint8_t* s = src + i * stride;
        for (int j = 0; j < A; ++j)
            acc[j] = _mm512_xor_si512(acc[j], affine_product(M, load512(s + 64 * j)));
    }
    for (int j = 0; j < A; ++j) store512(dst + 64 * j, acc[j]);
}

// The same for the last n <= 64·A bytes; masked lanes are neither read nor written.
template <int A>
inline void block_tail(const MulTables& t, uint8_t* dst, const uint8_t* src, std::size_t stride,
                       const uint8_t* g, std::size_t k, std::size_t n) {
    __mmask64 m[A];
    __m512i acc[A];
    for (int j = 0; j < A; ++j) {
        const std::size_t lo = 64 * std::size_t(j);
        m[j] = n > lo ? head_mask(n - lo) : 0;  // a register past the last byte touches nothing
        acc[j] = _mm512_maskz_loadu_epi8(m[j], dst + lo);
    }
    for (std::size_t i = 0; i < k; ++i) {
        if (g[i] == 0) continue;
        const __m512i M = affine_matrix(t, g[i]);
        const uint8_t* s = src + i * stride;
        for (int j = 0; j < A; ++j)
            acc[j] = _mm512_xor_si512(
                acc[j], affine_product(M, _mm512_maskz_loadu_epi8(m[j], s + 64 * j)));
    }
    for (int j = 0; j < A; ++j) _mm512_mask_storeu_epi8(dst + 64 * j, m[j], acc[j]);
}

}  // namespace

void rows_axpy_gfni_in(const MulTables& t, uint8_t* dst, const uint8_t* src, std::size_t stride,
                       const uint8_t* g, std::size_t k, std::size_t len) {
    std::size_t off = 0;
    for (; off + 64 * 8 <= len; off += 64 * 8)
        block_pass<8>(t, dst + off, src + off, stride, g, k);
    for (; off + 256 <= len; off += 256) block_pass<4>(t, dst + off, src + off, stride, g, k);
    // Only the registers the last bytes need: the back substitution runs on rows of a few bytes.
    const std::size_t n = len - off;
    if (n == 0) return;
    if (n <= 64) return block_tail<1>(t, dst + off, src + off, stride, g, k, n);
    if (n <= 128) return block_tail<2>(t, dst + off, src + off, stride, g, k, n);
    if (n <= 192) return block_tail<3>(t, dst + off, src + off, stride, g, k, n);
    block_tail<4>(t, dst + off, src + off, stride, g, k, n);
}

// The panel of the blocked elimination is one register wide: src stays in a register and each
// row costs one load, one product and one store.
void col_axpy_gfni_in(const MulTables& t, uint8_t* rows, std::size_t n, std::size_t stride,
                      std::size_t c, const uint8_t* src, std::size_t len) {
    if (len != 64) {
        for (std::size_t r = 0; r < n; ++r)
            row_axpy_gfni_in(t, rows + r * stride, src, rows[r * stride + c], len);
        return;
    }
    const __m512i s = load512(src);
    for (std::size_t r = 0; r < n; ++r) {
        uint8_t* row = rows + r * stride;
        if (row[c] != 0)
            store512(row, _mm512_xor_si512(load512(row),
                                           affine_product(affine_matrix(t, row[c]), s)));
    }
}

// 64 source bytes in a register for every destination.
namespace {

// The next 64·A source bytes in A registers, into every destination at `off`, each
// destination's matrix made once: a load, a product and a store per 64 destination bytes.
// `bytes` < 64·A masks the last registers (masked lanes are neither read nor written).
template <int A>
inline void fan_pass(const MulTables& t, uint8_t* const* dst, const uint8_t* f, std::size_t n,
                     const uint8_t* src, std::size_t off, std::size_t bytes) {
    __mmask64 m[A];
    __m512i s[A];
    for (int j = 0; j < A; ++j) {
        const std::size_t lo = 64 * std::size_t(j);
        m[j] = bytes > lo ? head_mask(bytes - lo) : 0;
        s[j] = _mm512_maskz_loadu_epi8(m[j], src + off + lo);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (f[i] == 0) continue;
        const __m512i M = affine_matrix(t, f[i]);
        uint8_t* d = dst[i] + off;
        for (int j = 0; j < A; ++j)
            _mm512_mask_storeu_epi8(
                d + 64 * j, m[j],
                _mm512_xor_si512(_mm512_maskz_loadu_epi8(m[j], d + 64 * j),
                                 affine_product(M, s[j])));
    }
}

}  // namespace

void fan_axpy_gfni_in(const MulTables& t, uint8_t* const* dst, const uint8_t* f, std::size_t n,
                      const uint8_t* src, std::size_t len) {
    std::size_t off = 0;
    for (; off + 64 * 8 <= len; off += 64 * 8) fan_pass<8>(t, dst, f, n, src, off, 64 * 8);
    const std::size_t rest = len - off;
    if (rest == 0) return;
    if (rest <= 64) return fan_pass<1>(t, dst, f, n, src, off, rest);
    if (rest <= 128) return fan_pass<2>(t, dst, f, n, src, off, rest);
    if (rest <= 256) return fan_pass<4>(t, dst, f, n, src, off, rest);
    fan_pass<8>(t, dst, f, n, src, off, rest);
}

// 64 bytes at a time from the top down (the chunk at k reads r[k − 1 … k + 62], which the
// chunk above it never wrote); the last chunk, at 0, through masks that leave out r[−1].
void shift_axpy_gfni_in(const MulTables& t, uint8_t* r, uint8_t c, std::size_t len) {
    if (len == 0) return;
    const __m512i M = affine_matrix(t, c);
    r[len] = r[len - 1];
    std::size_t k = len;
    for (; k >= 65; k -= 64) {
        const std::size_t at = k - 64;
        store512(r + at, _mm512_xor_si512(load512(r + at - 1), affine_product(M, load512(r + at))));
    }
    // r[0 … k), k ≤ 64: the bytes below them through a copy one place up, r[−1] read as 0.
    alignas(64) uint8_t below[65] = {};
    std::memcpy(below + 1, r, k);
    const __mmask64 m = head_mask(k);
    const __m512i low = _mm512_maskz_loadu_epi8(m, r);
    _mm512_mask_storeu_epi8(r, m, _mm512_xor_si512(load512(below), affine_product(M, low)));
}

void row_axpy_gfni(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    row_axpy_gfni_in(gf_mul_tables, dst, src, f, len);
}
void rows_axpy_gfni(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                    std::size_t k, std::size_t len) {
    rows_axpy_gfni_in(gf_mul_tables, dst, src, stride, g, k, len);
}
void fan_axpy_gfni(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
                   std::size_t len) {
    fan_axpy_gfni_in(gf_mul_tables, dst, f, n, src, len);
}
void shift_axpy_gfni(uint8_t* r, uint8_t c, std::size_t len) {
    shift_axpy_gfni_in(gf_mul_tables, r, c, len);
}
void col_axpy_gfni(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                   const uint8_t* src, std::size_t len) {
    col_axpy_gfni_in(gf_mul_tables, rows, n, stride, c, src, len);
}

}  // namespace rsl
