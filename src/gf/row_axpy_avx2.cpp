// The row kernels with AVX2's split-table product, 32 bytes at a time, in the field of the
// tables t (the _in forms) or the default one. Built with -mavx2 alone.
#include "simd_x86.hpp"
#include "variants.hpp"

namespace rsl {

void row_axpy_avx2_in(const MulTables& t, uint8_t* dst, const uint8_t* src, uint8_t f,
                      std::size_t len) {
    if (f == 0) return;
    std::size_t k = 0;
    // Rows shorter than a register (Kötter's Taylor tables) never load f's split tables.
    if (len >= 32) {
        const NibbleProduct times(t, f);
        for (; k + 32 <= len; k += 32)
            store256(dst + k, _mm256_xor_si256(load256(dst + k), times(load256(src + k))));
    }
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
    // The rest a register at a time, the sum kept in it for all k rows (Taylor tables combine
    // rows of 32 folded coefficients).
    for (; off + 32 <= len; off += 32) {
        __m256i a = load256(dst + off);
        for (std::size_t i = 0; i < k; ++i)
            if (g[i] != 0)
                a = _mm256_xor_si256(a, NibbleProduct(t, g[i])(load256(src + i * stride + off)));
        store256(dst + off, a);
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

namespace {

// The next 32·A source bytes, their 4-bit halves split once and held in registers, into every
// destination at `off`, each destination's tables loaded once for them: a load, two shuffles
// and a store per 32 destination bytes. (One load fewer than a product made afresh per
// destination and chunk: Kötter's update, which fans the pivot out to every other polynomial,
// is bound by loads and stores.)
template <int A>
inline void fan_pass(const MulTables& t, uint8_t* const* dst, const uint8_t* f, std::size_t n,
                     const uint8_t* src, std::size_t off) {
    const __m256i nib = _mm256_set1_epi8(0x0f);
    __m256i lo[A], hi[A];
    for (int j = 0; j < A; ++j) {
        const __m256i s = load256(src + off + 32 * j);
        lo[j] = _mm256_and_si256(s, nib);
        hi[j] = _mm256_and_si256(_mm256_srli_epi16(s, 4), nib);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (f[i] == 0) continue;
        const __m256i tl = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.lo[f[i]])));
        const __m256i th = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.hi[f[i]])));
        uint8_t* d = dst[i] + off;
        for (int j = 0; j < A; ++j) {
            const __m256i p = _mm256_xor_si256(_mm256_shuffle_epi8(tl, lo[j]),
                                               _mm256_shuffle_epi8(th, hi[j]));
            store256(d + 32 * j, _mm256_xor_si256(load256(d + 32 * j), p));
        }
    }
}

}  // namespace

void fan_axpy_avx2_in(const MulTables& t, uint8_t* const* dst, const uint8_t* f, std::size_t n,
                      const uint8_t* src, std::size_t len) {
    std::size_t off = 0;
    for (; off + 32 * 4 <= len; off += 32 * 4) fan_pass<4>(t, dst, f, n, src, off);
    switch ((len - off) / 32) {
        case 3: fan_pass<3>(t, dst, f, n, src, off); break;
        case 2: fan_pass<2>(t, dst, f, n, src, off); break;
        case 1: fan_pass<1>(t, dst, f, n, src, off); break;
        default: break;
    }
    off = len / 32 * 32;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = off; j < len; ++j) dst[i][j] ^= t.mul[f[i]][src[j]];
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
