// AVX2 variants: a product with one element a is two byte shuffles, one per 4-bit half of
// each byte, in the split tables of a. Compiled with -mavx2 alone; called only on CPUs that
// have it.
#include <cstring>

#include "gf/mul_tables.hpp"
#include "poly/gf_simd.hpp"

#if defined(__AVX2__)
#include <immintrin.h>

namespace rsl {

namespace {

struct NibbleProduct {
    __m256i lo, hi;
    explicit NibbleProduct(uint8_t a)
        : lo(_mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)gf_mul_tables.lo[a]))),
          hi(_mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)gf_mul_tables.hi[a]))) {}
    __m256i operator()(__m256i v) const {
        const __m256i m = _mm256_set1_epi8(0x0f);
        return _mm256_xor_si256(_mm256_shuffle_epi8(lo, _mm256_and_si256(v, m)),
                                _mm256_shuffle_epi8(hi, _mm256_and_si256(_mm256_srli_epi16(v, 4), m)));
    }
};

// NB blocks of 32 points side by side: each coefficient's tables are loaded once.
template <int NB>
void eval_block(const uint8_t* c, std::size_t len, unsigned l0, uint8_t* out) {
    const GfSimdTables& T = gf_simd_tables();
    __m256i acc[NB];
    for (int b = 0; b < NB; ++b) acc[b] = _mm256_setzero_si256();
    unsigned r = 0;  // j mod 255
    for (std::size_t j = 0; j < len; ++j) {
        const NibbleProduct times(c[j]);
        const uint8_t* row = T.power[r] + l0;
        for (int b = 0; b < NB; ++b)
            acc[b] = _mm256_xor_si256(acc[b], times(_mm256_loadu_si256((const __m256i*)(row + 32 * b))));
        r = r == 254 ? 0 : r + 1;
    }
    for (int b = 0; b < NB; ++b) _mm256_storeu_si256((__m256i*)(out + 32 * b), acc[b]);
}

}  // namespace

void eval_alpha_powers_avx2(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                            uint8_t* out) {
    alignas(32) uint8_t buf[256 + 128];
    for (unsigned t = 0; t < count; t += 128) {
        const unsigned blocks = (count - t + 31) / 32;
        switch (blocks > 4 ? 4 : blocks) {
            case 1: eval_block<1>(c, len, l0 + t, buf + t); break;
            case 2: eval_block<2>(c, len, l0 + t, buf + t); break;
            case 3: eval_block<3>(c, len, l0 + t, buf + t); break;
            default: eval_block<4>(c, len, l0 + t, buf + t); break;
        }
    }
    std::memcpy(out, buf, count);
}

}  // namespace rsl

#else  // not an x86 compiler: never selected, but the dispatcher needs the symbols

namespace rsl {
void eval_alpha_powers_avx2(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                            uint8_t* out) {
    eval_alpha_powers_scalar(c, len, l0, count, out);
}
}  // namespace rsl

#endif
