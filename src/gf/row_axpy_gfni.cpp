// GFNI + AVX-512BW: GF2P8AFFINEQB applies the 8×8 bit matrix of "multiply by f" (0x11d basis)
// to 64 bytes at once. GF2P8MULB would multiply in the 0x11b field, so it is not used here.
// Built with -mgfni -mavx512bw -mavx512vl alone.
#include <immintrin.h>

#include "gf/mul_tables.hpp"
#include "gf/row_axpy.hpp"

namespace rsl {
namespace {

inline __m512i matrix(uint8_t f) {
    return _mm512_set1_epi64(static_cast<long long>(gf_mul_tables.affine[f]));
}
inline __m512i mul(__m512i M, __m512i s) { return _mm512_gf2p8affine_epi64_epi8(s, M, 0); }
inline __m512i load(const uint8_t* p) { return _mm512_loadu_si512(p); }
inline void store(uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }

// The first min(n, 64) bytes: masked lanes are neither read nor written. (A shift by 64 or more
// would be undefined, so a full register is spelled out.)
inline __mmask64 head(std::size_t n) { return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1; }

}  // namespace

void row_axpy_gfni(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    if (f == 0) return;
    const __m512i M = matrix(f);
    std::size_t k = 0;
    for (; k + 64 <= len; k += 64)
        store(dst + k, _mm512_xor_si512(load(dst + k), mul(M, load(src + k))));
    if (k < len) {
        const __mmask64 m = head(len - k);
        const __m512i s = _mm512_maskz_loadu_epi8(m, src + k);
        const __m512i d = _mm512_maskz_loadu_epi8(m, dst + k);
        _mm512_mask_storeu_epi8(dst + k, m, _mm512_xor_si512(d, mul(M, s)));
    }
}

namespace {

// One pass over the k source rows for the next 64·A bytes, in A accumulators of 64 bytes:
// each destination byte is loaded and stored once for all k rows.
template <int A>
inline void block_pass(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                       std::size_t k) {
    __m512i acc[A];
    for (int j = 0; j < A; ++j) acc[j] = load(dst + 64 * j);
    for (std::size_t i = 0; i < k; ++i) {
        if (g[i] == 0) continue;
        const __m512i M = matrix(g[i]);
        const uint8_t* s = src + i * stride;
        for (int j = 0; j < A; ++j) acc[j] = _mm512_xor_si512(acc[j], mul(M, load(s + 64 * j)));
    }
    for (int j = 0; j < A; ++j) store(dst + 64 * j, acc[j]);
}

// The same for the last n <= 64·A bytes; masked lanes are neither read nor written.
template <int A>
inline void block_tail(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                       std::size_t k, std::size_t n) {
    __mmask64 m[A];
    __m512i acc[A];
    for (int j = 0; j < A; ++j) {
        const std::size_t lo = 64 * std::size_t(j);
        m[j] = n > lo ? head(n - lo) : 0;  // a register past the last byte touches nothing
        acc[j] = _mm512_maskz_loadu_epi8(m[j], dst + lo);
    }
    for (std::size_t i = 0; i < k; ++i) {
        if (g[i] == 0) continue;
        const __m512i M = matrix(g[i]);
        const uint8_t* s = src + i * stride;
        for (int j = 0; j < A; ++j)
            acc[j] = _mm512_xor_si512(acc[j], mul(M, _mm512_maskz_loadu_epi8(m[j], s + 64 * j)));
    }
    for (int j = 0; j < A; ++j) _mm512_mask_storeu_epi8(dst + 64 * j, m[j], acc[j]);
}

}  // namespace

void rows_axpy_gfni(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                    std::size_t k, std::size_t len) {
    std::size_t off = 0;
    for (; off + 64 * 8 <= len; off += 64 * 8)
        block_pass<8>(dst + off, src + off, stride, g, k);
    for (; off + 256 <= len; off += 256) block_pass<4>(dst + off, src + off, stride, g, k);
    // Only the registers the last bytes need: the back substitution runs on rows of a few bytes.
    const std::size_t n = len - off;
    if (n == 0) return;
    if (n <= 64) return block_tail<1>(dst + off, src + off, stride, g, k, n);
    if (n <= 128) return block_tail<2>(dst + off, src + off, stride, g, k, n);
    if (n <= 192) return block_tail<3>(dst + off, src + off, stride, g, k, n);
    block_tail<4>(dst + off, src + off, stride, g, k, n);
}

// The panel of the blocked elimination is one register wide: src stays in a register and each
// row costs one load, one product and one store.
void col_axpy_gfni(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                   const uint8_t* src, std::size_t len) {
    if (len != 64) {
        for (std::size_t r = 0; r < n; ++r)
            row_axpy_gfni(rows + r * stride, src, rows[r * stride + c], len);
        return;
    }
    const __m512i s = load(src);
    for (std::size_t r = 0; r < n; ++r) {
        uint8_t* row = rows + r * stride;
        if (row[c] != 0) store(row, _mm512_xor_si512(load(row), mul(matrix(row[c]), s)));
    }
}

}  // namespace rsl
