// The dot product with AVX2, 32 bytes at a time: bit j of b[k] is the sign bit after b[k] is
// doubled 7 − j times. Built with -mavx2 alone.
#include "simd_x86.hpp"
#include "variants.hpp"

namespace rsl {
namespace {

// The XOR of the 32 bytes of s.
uint8_t lanes_xor(__m256i s) {
    const __m128i h = _mm_xor_si128(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    uint64_t v = uint64_t(_mm_cvtsi128_si64(h)) ^ uint64_t(_mm_extract_epi64(h, 1));
    v ^= v >> 32, v ^= v >> 16, v ^= v >> 8;
    return static_cast<uint8_t>(v);
}

}  // namespace

uint8_t row_dot_avx2_in(const MulTables& t, const uint8_t* a, const uint8_t* b,
                        std::size_t len) {
    __m256i acc[8];
    for (auto& v : acc) v = _mm256_setzero_si256();
    const __m256i zero = _mm256_setzero_si256();
    std::size_t k = 0;
    for (; k + 32 <= len; k += 32) {
        const __m256i x = load256(a + k);
        __m256i y = load256(b + k);
        for (int j = 7; j >= 0; --j) {
            const __m256i bit = _mm256_cmpgt_epi8(zero, y);
            acc[j] = _mm256_xor_si256(acc[j], _mm256_and_si256(x, bit));
            y = _mm256_add_epi8(y, y);
        }
    }
    // Σ_j x^j·acc_j by Horner's rule in x = 2, then the 32 lanes XORed together.
    const NibbleProduct twice(t, 2);
    __m256i s = acc[7];
    for (int j = 6; j >= 0; --j) s = _mm256_xor_si256(twice(s), acc[j]);
    auto r = lanes_xor(s);
    for (; k < len; ++k) r ^= t.mul[a[k]][b[k]];
    return r;
}

// a's 8 bit planes as byte masks, made once for all n rows; each row is then 8 ANDs with its
// multiples and 8 XORs, and its 32 lanes XORed together.
void row_dots32_avx2(const uint8_t* a, const uint8_t* multiples, std::size_t n, uint8_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i bit[8];
    __m256i y = load256(a);
    for (int j = 7; j >= 0; --j) {
        bit[j] = _mm256_cmpgt_epi8(zero, y);
        y = _mm256_add_epi8(y, y);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t* B = multiples + 256 * i;
        __m256i s = _mm256_and_si256(bit[0], load256(B));
        for (int j = 1; j < 8; ++j)
            s = _mm256_xor_si256(s, _mm256_and_si256(bit[j], load256(B + 32 * j)));
        out[i] = lanes_xor(s);
    }
}

uint8_t row_dot_avx2(const uint8_t* a, const uint8_t* b, std::size_t len) {
    return row_dot_avx2_in(gf_mul_tables, a, b, len);
}

}  // namespace rsl
