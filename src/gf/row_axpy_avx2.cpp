// The row kernels with AVX2's split-table product, 32 bytes at a time, in the field of the
// tables t (the _in forms) or the default one. Built with -mavx2 alone.
#include "simd_x86.hpp"
#include "variants.hpp"

namespace rsl {

void row_axpy_avx2_in(const MulTables& t, uint8_t* dst, const uint8_t* src, uint8_t f,
                      std::size_t len) {
    if (f == 0) return;
    const NibbleProduct times(t, f);
    std::size_t k = 0;
    for (; k + 32 <= len; k += 32)
        store256(dst + k, _mm256_xor_si256(load256(dst + k), times(load256(src + k))));
    const uint8_t* fb = t.mul[f];
    for (; k < len; ++k) dst[k] ^= fb[src[k]];
}

// Four accumulators of 32 bytes: each destination chunk is loaded and stored once for all k
// source rows.
void rows_axpy_avx2_in(const MulTables& t, uint8_t* dst, const uint8_t* src, std::size_t stride,
                       const uint8_t* g, std::size_t k, std::size_t len) {
    std::size_t off = 0;
    for (; off + 128 <= len; off += 128) {
        __m256i a0 = load256(dst + off), a1 = load256(dst + off + 32);
        __m256i a2 = load256(dst + off + 64), a3 = load256(dst + off + 96);
        for (std::size_t i = 0; i < k; ++i) {
            if (g[i] == 0) continue;
            const NibbleProduct times(t, g[i]);
            const uint8_t* s = src + i * stride + off;
            a0 = _mm256_xor_si256(a0, times(load256(s)));
            a1 = _mm256_xor_si256(a1, times(load256(s + 32)));
            a2 = _mm256_xor_si256(a2, times(load256(s + 64)));
            a3 = _mm256_xor_si256(a3, times(load256(s + 96)));
        }
        store256(dst + off, a0), store256(dst + off + 32, a1);
        store256(dst + off + 64, a2), store256(dst + off + 96, a3);
    }
    if (off < len) {
        for (std::size_t i = 0; i < k; ++i)
            row_axpy_avx2_in(t, dst + off, src + i * stride + off, g[i], len - off);
    }
}

void col_axpy_avx2_in(const MulTables& t, uint8_t* rows, std::size_t n, std::size_t stride,
                      std::size_t c, const uint8_t* src, std::size_t len) {
    for (std::size_t r = 0; r < n; ++r)
        row_axpy_avx2_in(t, rows + r * stride, src, rows[r * stride + c], len);
}

// 32 source bytes in a register for every destination.
void fan_axpy_avx2_in(const MulTables& t, uint8_t* const* dst, const uint8_t* f, std::size_t n,
                      const uint8_t* src, std::size_t len) {
    std::size_t k = 0;
    for (; k + 32 <= len; k += 32) {
        const __m256i s = load256(src + k);
        for (std::size_t i = 0; i < n; ++i) {
            if (f[i] == 0) continue;
            const NibbleProduct times(t, f[i]);
            store256(dst[i] + k, _mm256_xor_si256(load256(dst[i] + k), times(s)));
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = k; j < len; ++j) dst[i][j] ^= t.mul[f[i]][src[j]];
}

// 32 bytes at a time from the top down: the chunk at k reads r[k − 1 … k + 30], which the
// chunk above it never wrote.
void shift_axpy_avx2_in(const MulTables& t, uint8_t* r, uint8_t c, std::size_t len) {
    if (len == 0) return;
    const NibbleProduct times(t, c);
    r[len] = r[len - 1];
    std::size_t k = len;
    for (; k >= 33; k -= 32) {
        const std::size_t at = k - 32;
        store256(r + at, _mm256_xor_si256(load256(r + at - 1), times(load256(r + at))));
    }
    const uint8_t* cb = t.mul[c];
    for (; k > 1; --k) r[k - 1] = r[k - 2] ^ cb[r[k - 1]];
    r[0] = cb[r[0]];
}

void row_axpy_avx2(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    row_axpy_avx2_in(gf_mul_tables, dst, src, f, len);
}
void rows_axpy_avx2(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                    std::size_t k, std::size_t len) {
    rows_axpy_avx2_in(gf_mul_tables, dst, src, stride, g, k, len);
}
void fan_axpy_avx2(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
                   std::size_t len) {
    fan_axpy_avx2_in(gf_mul_tables, dst, f, n, src, len);
}
void shift_axpy_avx2(uint8_t* r, uint8_t c, std::size_t len) {
    shift_axpy_avx2_in(gf_mul_tables, r, c, len);
}
void col_axpy_avx2(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                   const uint8_t* src, std::size_t len) {
    col_axpy_avx2_in(gf_mul_tables, rows, n, stride, c, src, len);
}

}  // namespace rsl
