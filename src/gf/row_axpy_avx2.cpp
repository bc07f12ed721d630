// AVX2: f·b = lo[b & 15] ^ hi[b >> 4], the two 16-entry tables looked up 32 bytes at a time by
// VPSHUFB (the split-table method of erasure-coding libraries). Built with -mavx2 alone.
#include <immintrin.h>

#include "gf/mul_tables.hpp"
#include "gf/row_axpy.hpp"

namespace rsl {
namespace {

struct Tables {
    __m256i lo, hi;
};

inline __m256i both_lanes(const uint8_t* p) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

inline Tables tables(uint8_t f) {
    return {both_lanes(gf_mul_tables.lo[f]), both_lanes(gf_mul_tables.hi[f])};
}

inline __m256i mul(const Tables& t, __m256i s) {
    const __m256i nib = _mm256_set1_epi8(0x0f);
    const __m256i l = _mm256_shuffle_epi8(t.lo, _mm256_and_si256(s, nib));
    const __m256i h = _mm256_shuffle_epi8(t.hi, _mm256_and_si256(_mm256_srli_epi16(s, 4), nib));
    return _mm256_xor_si256(l, h);
}

inline __m256i load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

}  // namespace

void row_axpy_avx2(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    if (f == 0) return;
    const Tables t = tables(f);
    std::size_t k = 0;
    for (; k + 32 <= len; k += 32)
        store(dst + k, _mm256_xor_si256(load(dst + k), mul(t, load(src + k))));
    const uint8_t* fb = gf_mul_tables.mul[f];
    for (; k < len; ++k) dst[k] ^= fb[src[k]];
}

// Four accumulators of 32 bytes: each destination chunk is loaded and stored once for all k
// source rows.
void rows_axpy_avx2(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                    std::size_t k, std::size_t len) {
    std::size_t off = 0;
    for (; off + 128 <= len; off += 128) {
        __m256i a0 = load(dst + off), a1 = load(dst + off + 32);
        __m256i a2 = load(dst + off + 64), a3 = load(dst + off + 96);
        for (std::size_t i = 0; i < k; ++i) {
            if (g[i] == 0) continue;
            const Tables t = tables(g[i]);
            const uint8_t* s = src + i * stride + off;
            a0 = _mm256_xor_si256(a0, mul(t, load(s)));
            a1 = _mm256_xor_si256(a1, mul(t, load(s + 32)));
            a2 = _mm256_xor_si256(a2, mul(t, load(s + 64)));
            a3 = _mm256_xor_si256(a3, mul(t, load(s + 96)));
        }
        store(dst + off, a0), store(dst + off + 32, a1);
        store(dst + off + 64, a2), store(dst + off + 96, a3);
    }
    if (off < len) {
        for (std::size_t i = 0; i < k; ++i)
            row_axpy_avx2(dst + off, src + i * stride + off, g[i], len - off);
    }
}

void col_axpy_avx2(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                   const uint8_t* src, std::size_t len) {
    for (std::size_t r = 0; r < n; ++r)
        row_axpy_avx2(rows + r * stride, src, rows[r * stride + c], len);
}

}  // namespace rsl
