// GFNI + AVX-512 variants: a product with one element a is one GF2P8AFFINEQB with the 8×8 bit
// matrix of b ↦ a·b in the 0x11d basis (GF2P8MULB would multiply modulo 0x11b). Compiled with
// -mgfni -mavx512bw -mavx512vl; called only on CPUs that have them.
#include <cstring>

#include "gf/mul_tables.hpp"
#include "poly/gf_simd.hpp"

#if defined(__GFNI__) && defined(__AVX512BW__)
#include <immintrin.h>

namespace rsl {

namespace {

// NB blocks of 64 points side by side: each coefficient's matrix is broadcast once.
template <int NB>
void eval_block(const uint8_t* c, std::size_t len, unsigned l0, uint8_t* out) {
    const GfSimdTables& T = gf_simd_tables();
    __m512i acc[NB];
    for (int b = 0; b < NB; ++b) acc[b] = _mm512_setzero_si512();
    unsigned r = 0;  // j mod 255
    for (std::size_t j = 0; j < len; ++j) {
        const __m512i a = _mm512_set1_epi64(static_cast<long long>(gf_mul_tables.affine[c[j]]));
        const uint8_t* row = T.power[r] + l0;
        for (int b = 0; b < NB; ++b) {
            const __m512i v = _mm512_loadu_si512(row + 64 * b);
            acc[b] = _mm512_xor_si512(acc[b], _mm512_gf2p8affine_epi64_epi8(v, a, 0));
        }
        r = r == 254 ? 0 : r + 1;
    }
    for (int b = 0; b < NB; ++b) _mm512_storeu_si512(out + 64 * b, acc[b]);
}

// Up to 32 points (the syndromes of most codes) fit one 256-bit vector.
void eval_half(const uint8_t* c, std::size_t len, unsigned l0, uint8_t* out) {
    const GfSimdTables& T = gf_simd_tables();
    __m256i acc = _mm256_setzero_si256();
    unsigned r = 0;
    for (std::size_t j = 0; j < len; ++j) {
        const __m256i a = _mm256_set1_epi64x(static_cast<long long>(gf_mul_tables.affine[c[j]]));
        const __m256i v = _mm256_loadu_si256((const __m256i*)(T.power[r] + l0));
        acc = _mm256_xor_si256(acc, _mm256_gf2p8affine_epi64_epi8(v, a, 0));
        r = r == 254 ? 0 : r + 1;
    }
    _mm256_storeu_si256((__m256i*)out, acc);
}

}  // namespace

void eval_alpha_powers_gfni_avx512(const uint8_t* c, std::size_t len, unsigned l0,
                                   unsigned count, uint8_t* out) {
    alignas(64) uint8_t buf[256];
    switch ((count + 63) / 64) {
        case 0: return;
        case 1:
            if (count <= 32) eval_half(c, len, l0, buf);
            else eval_block<1>(c, len, l0, buf);
            break;
        case 2: eval_block<2>(c, len, l0, buf); break;
        case 3: eval_block<3>(c, len, l0, buf); break;
        default: eval_block<4>(c, len, l0, buf); break;
    }
    std::memcpy(out, buf, count);
}

}  // namespace rsl

#else  // not an x86 compiler: never selected, but the dispatcher needs the symbols

namespace rsl {
void eval_alpha_powers_gfni_avx512(const uint8_t* c, std::size_t len, unsigned l0,
                                   unsigned count, uint8_t* out) {
    eval_alpha_powers_scalar(c, len, l0, count, out);
}
}  // namespace rsl

#endif
