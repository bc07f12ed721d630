// GFNI + AVX-512BW: GF2P8AFFINEQB applies the 8×8 bit matrix of "multiply by f" (0x11d basis)
// to 64 bytes at once. GF2P8MULB would multiply in the 0x11b field, so it is not used here.
// Built with -mgfni -mavx512bw -mavx512vl alone.
#include <immintrin.h>

#include "interp/mul_tables.hpp"
#include "interp/row_axpy.hpp"

namespace rsl {
namespace {

inline __m512i matrix(uint8_t f) { return _mm512_set1_epi64(static_cast<long long>(gf_affine_matrix[f])); }
inline __m512i mul(__m512i M, __m512i s) { return _mm512_gf2p8affine_epi64_epi8(s, M, 0); }
inline __m512i load(const uint8_t* p) { return _mm512_loadu_si512(p); }
inline void store(uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }

// The first n < 64 bytes: masked lanes are neither read nor written.
inline __mmask64 head(std::size_t n) { return (__mmask64{1} << n) - 1; }

}  // namespace

void row_axpy_gfni(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    if (f == 0) return;
    const __m512i M = matrix(f);
    std::size_t k = 0;
    for (; k + 64 <= len; k += 64) store(dst + k, _mm512_xor_si512(load(dst + k), mul(M, load(src + k))));
    if (k < len) {
        const __mmask64 m = head(len - k);
        const __m512i s = _mm512_maskz_loadu_epi8(m, src + k);
        const __m512i d = _mm512_maskz_loadu_epi8(m, dst + k);
        _mm512_mask_storeu_epi8(dst + k, m, _mm512_xor_si512(d, mul(M, s)));
    }
}

// Four accumulators of 64 bytes: each destination chunk is loaded and stored once for all k
// source rows.
void rows_axpy_gfni(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                    std::size_t k, std::size_t len) {
    std::size_t off = 0;
    for (; off + 256 <= len; off += 256) {
        __m512i a0 = load(dst + off), a1 = load(dst + off + 64);
        __m512i a2 = load(dst + off + 128), a3 = load(dst + off + 192);
        for (std::size_t i = 0; i < k; ++i) {
            if (g[i] == 0) continue;
            const __m512i M = matrix(g[i]);
            const uint8_t* s = src + i * stride + off;
            a0 = _mm512_xor_si512(a0, mul(M, load(s)));
            a1 = _mm512_xor_si512(a1, mul(M, load(s + 64)));
            a2 = _mm512_xor_si512(a2, mul(M, load(s + 128)));
            a3 = _mm512_xor_si512(a3, mul(M, load(s + 192)));
        }
        store(dst + off, a0), store(dst + off + 64, a1);
        store(dst + off + 128, a2), store(dst + off + 192, a3);
    }
    for (; off < len; off += 64) {
        const std::size_t n = len - off < 64 ? len - off : 64;
        const __mmask64 m = n == 64 ? ~__mmask64{0} : head(n);
        __m512i a = _mm512_maskz_loadu_epi8(m, dst + off);
        for (std::size_t i = 0; i < k; ++i) {
            if (g[i] == 0) continue;
            a = _mm512_xor_si512(a, mul(matrix(g[i]), _mm512_maskz_loadu_epi8(m, src + i * stride + off)));
        }
        _mm512_mask_storeu_epi8(dst + off, m, a);
    }
}

}  // namespace rsl
