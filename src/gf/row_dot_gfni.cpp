// The dot product with AVX-512BW, 64 bytes at a time. Built with -mgfni -mavx512bw -mavx512vl
// alone.
//
// The default field multiplies whole registers: GF2P8MULB multiplies modulo 0x11b, and
// GF(2)[x]/0x11b is isomorphic to GF(2)[x]/0x11d through the linear map φ that sends x to a
// root β of x^8 + x^4 + x^3 + x^2 + 1 there, so a·b = φ⁻¹(φ(a)·φ(b)), φ is one GF2P8AFFINEQB and
// φ⁻¹ is applied once, to the sum. Any other field tests bit j of b[k] into a mask per j
// instead, and multiplies by x with its bit matrix in the final Horner pass.
#include <algorithm>
#include <array>

#include "simd_x86.hpp"
#include "variants.hpp"

namespace rsl {
namespace {

constexpr uint8_t mul_11b(uint8_t a, uint8_t b) {
    unsigned r = 0, s = a;
    for (unsigned t = b; t != 0; t >>= 1, s = (s << 1) ^ (s & 0x80 ? 0x11b : 0))
        if (t & 1) r ^= s;
    return uint8_t(r);
}

struct Isomorphism {
    std::array<uint8_t, 256> to{}, from{};  // φ and φ⁻¹ as tables
    uint64_t matrix = 0, inverse = 0;        // φ and φ⁻¹ for GF2P8AFFINEQB (MulTables::affine)
};

// The GF2P8AFFINEQB matrix of a linear map of bytes, from the images of the bits.
constexpr uint64_t affine_of(const std::array<uint8_t, 256>& map) {
    uint64_t matrix = 0;
    for (int i = 0; i < 8; ++i) {
        uint64_t bits = 0;
        for (int j = 0; j < 8; ++j) bits |= uint64_t(map[1u << j] >> i & 1) << j;
        matrix |= bits << (8 * (7 - i));
    }
    return matrix;
}

constexpr Isomorphism make_isomorphism() {
    unsigned beta = 2;
    for (;; ++beta) {
        uint8_t p[9] = {1};
        for (int e = 1; e <= 8; ++e) p[e] = mul_11b(p[e - 1], uint8_t(beta));
        if ((p[8] ^ p[4] ^ p[3] ^ p[2] ^ p[0]) == 0) break;
    }
    Isomorphism I;
    uint8_t basis[8] = {1};  // φ(x^j) = β^j
    for (int j = 1; j < 8; ++j) basis[j] = mul_11b(basis[j - 1], uint8_t(beta));
    for (unsigned a = 0; a < 256; ++a) {
        uint8_t v = 0;
        for (int j = 0; j < 8; ++j)
            if (a >> j & 1) v ^= basis[j];
        I.to[a] = v;
        I.from[v] = uint8_t(a);
    }
    I.matrix = affine_of(I.to);
    I.inverse = affine_of(I.from);
    return I;
}

constexpr Isomorphism phi = make_isomorphism();

uint8_t lanes_xor(__m512i s) {
    // Through memory: GCC 12 warns of its own 256-bit extraction intrinsics under -Wall.
    alignas(64) uint64_t lane[8];
    _mm512_store_si512(lane, s);
    uint64_t v = 0;
    for (const uint64_t l : lane) v ^= l;
    v ^= v >> 32, v ^= v >> 16, v ^= v >> 8;
    return static_cast<uint8_t>(v);
}

// J rows of the block at once, each chunk of a taken to φ once and multiplied into J sums that
// stay in registers.
template <std::size_t J>
void dots_of(const uint8_t* a, std::size_t len, const uint8_t* b, std::size_t stride,
             uint8_t* out) {
    const __m512i to = _mm512_set1_epi64(static_cast<long long>(phi.matrix));
    __m512i acc[J];
    for (auto& v : acc) v = _mm512_setzero_si512();
    for (std::size_t k = 0; k < len; k += 64) {
        const __mmask64 m = head_mask(len - k);
        const __m512i x = affine_product(to, _mm512_maskz_loadu_epi8(m, a + k));
        for (std::size_t j = 0; j < J; ++j)
            acc[j] = _mm512_xor_si512(
                acc[j], _mm512_gf2p8mul_epi8(x, _mm512_maskz_loadu_epi8(m, b + j * stride + k)));
    }
    for (std::size_t j = 0; j < J; ++j) out[j] = phi.from[lanes_xor(acc[j])];
}

}  // namespace

void row_dots_prepare_phi(uint8_t* b, std::size_t len) {
    const __m512i to = _mm512_set1_epi64(static_cast<long long>(phi.matrix));
    for (std::size_t k = 0; k < len; k += 64) {
        const __mmask64 m = head_mask(len - k);
        _mm512_mask_storeu_epi8(b + k, m, affine_product(to, _mm512_maskz_loadu_epi8(m, b + k)));
    }
}

// Chunk by chunk of x, taken to φ once for every row: φ(c·x) = φ(c)·φ(x).
void row_dots_scaled_gfni(uint8_t* out, const std::size_t* off, const std::size_t* len,
                          const uint8_t* c, std::size_t rows, const uint8_t* x) {
    const __m512i to = _mm512_set1_epi64(static_cast<long long>(phi.matrix));
    const std::size_t longest = rows == 0 ? 0 : *std::max_element(len, len + rows);
    for (std::size_t k = 0; k < longest; k += 64) {
        const __m512i px =
            affine_product(to, _mm512_maskz_loadu_epi8(head_mask(longest - k), x + k));
        for (std::size_t i = 0; i < rows; ++i) {
            if (len[i] <= k) continue;
            const __m512i pc = _mm512_set1_epi8(static_cast<char>(phi.to[c[i]]));
            _mm512_mask_storeu_epi8(out + off[i] + k, head_mask(len[i] - k),
                                    _mm512_gf2p8mul_epi8(pc, px));
        }
    }
}

void row_times_gfni(uint8_t* dst, const uint8_t* a, std::size_t len) {
    const __m512i to = _mm512_set1_epi64(static_cast<long long>(phi.matrix));
    const __m512i from = _mm512_set1_epi64(static_cast<long long>(phi.inverse));
    for (std::size_t k = 0; k < len; k += 64) {
        const __mmask64 m = head_mask(len - k);
        const __m512i x = affine_product(to, _mm512_maskz_loadu_epi8(m, dst + k));
        const __m512i y = affine_product(to, _mm512_maskz_loadu_epi8(m, a + k));
        _mm512_mask_storeu_epi8(dst + k, m, affine_product(from, _mm512_gf2p8mul_epi8(x, y)));
    }
}

void row_dots_gfni(const uint8_t* a, std::size_t len, const uint8_t* b, std::size_t stride,
                   std::size_t nb, uint8_t* out) {
    using Group = void (*)(const uint8_t*, std::size_t, const uint8_t*, std::size_t, uint8_t*);
    static constexpr Group group[] = {dots_of<1>, dots_of<2>, dots_of<3>, dots_of<4>,
                                      dots_of<5>, dots_of<6>, dots_of<7>, dots_of<8>};
    for (std::size_t j = 0; j < nb; j += 8)
        group[std::min<std::size_t>(nb - j, 8) - 1](a, len, b + j * stride, stride, out + j);
}

uint8_t row_dot_gfni(const uint8_t* a, const uint8_t* b, std::size_t len) {
    const __m512i to = _mm512_set1_epi64(static_cast<long long>(phi.matrix));
    __m512i acc = _mm512_setzero_si512();
    for (std::size_t k = 0; k < len; k += 64) {
        // Masked lanes load as zero, and φ(0)·φ(0) = 0.
        const __mmask64 m = head_mask(len - k);
        const __m512i x = affine_product(to, _mm512_maskz_loadu_epi8(m, a + k));
        const __m512i y = affine_product(to, _mm512_maskz_loadu_epi8(m, b + k));
        acc = _mm512_xor_si512(acc, _mm512_gf2p8mul_epi8(x, y));
    }
    return phi.from[lanes_xor(acc)];
}

uint8_t row_dot_gfni_in(const MulTables& t, const uint8_t* a, const uint8_t* b,
                        std::size_t len) {
    __m512i acc[8];
    for (auto& v : acc) v = _mm512_setzero_si512();
    for (std::size_t k = 0; k < len; k += 64) {
        const __mmask64 m = head_mask(len - k);
        const __m512i x = _mm512_maskz_loadu_epi8(m, a + k);
        const __m512i y = _mm512_maskz_loadu_epi8(m, b + k);
        for (int j = 0; j < 8; ++j) {
            const __mmask64 bit = _mm512_test_epi8_mask(y, _mm512_set1_epi8(char(1 << j)));
            acc[j] = _mm512_xor_si512(acc[j], _mm512_maskz_mov_epi8(bit, x));
        }
    }
    // Σ_j x^j·acc_j by Horner's rule in x = 2.
    const __m512i twice = affine_matrix(t, 2);
    __m512i s = acc[7];
    for (int j = 6; j >= 0; --j) s = _mm512_xor_si512(affine_product(twice, s), acc[j]);
    return lanes_xor(s);
}

}  // namespace rsl
