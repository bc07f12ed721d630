// AVX2 fold: the 32 accumulators are one register, multiplied by c with the split 4-bit
// tables (VPSHUFB) once per 32 coefficients. Built with -mavx2 alone.
#include <immintrin.h>

#include <algorithm>

#include "gf/fold.hpp"
#include "gf/mul_tables.hpp"

namespace rsl {

void fold32_avx2(const uint8_t* r, std::size_t len, uint8_t c, uint8_t* out) {
    const __m256i lo = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(gf_mul_tables.lo[c])));
    const __m256i hi = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(gf_mul_tables.hi[c])));
    const __m256i nib = _mm256_set1_epi8(0x0f);
    // The top, partial block through a zeroed copy: nothing past r + len is read.
    alignas(32) uint8_t top[32] = {};
    std::size_t t0 = len / 32 * 32;
    std::copy(r + t0, r + len, top);
    __m256i acc = _mm256_load_si256(reinterpret_cast<const __m256i*>(top));
    while (t0 > 0) {
        t0 -= 32;
        const __m256i l = _mm256_shuffle_epi8(lo, _mm256_and_si256(acc, nib));
        const __m256i h = _mm256_shuffle_epi8(hi, _mm256_and_si256(_mm256_srli_epi16(acc, 4), nib));
        acc = _mm256_xor_si256(_mm256_xor_si256(l, h),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + t0)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), acc);
}

}  // namespace rsl
