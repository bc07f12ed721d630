// GFNI: a linear byte map is one GF2P8AFFINEQB, 64 bytes a vector. Built with -mgfni
// -mavx512bw -mavx512vl alone.
#include <cstring>

#include "gf/byte_map.hpp"
#include "simd_x86.hpp"
#include "variants.hpp"

namespace rsl {

namespace {

// The 64 bytes in the opposite order: each 128-bit lane reversed, then the four lanes.
__m512i reverse64(__m512i v) {
    // Bytes 15 … 0 of each lane, as 64-bit words.
    const __m512i back = _mm512_set4_epi64(0x0001020304050607, 0x08090a0b0c0d0e0f,
                                           0x0001020304050607, 0x08090a0b0c0d0e0f);
    v = _mm512_shuffle_epi8(v, back);
    return _mm512_maskz_shuffle_i64x2(0xff, v, v, 0x1b);  // maskz: GCC 12 warns on the plain form
}

}  // namespace

void map_bytes_gfni(const ByteMap& M, const uint8_t* src, std::size_t len, uint8_t* dst,
                    bool reversed) {
    // A short run costs less looked up than through a vector and its buffer.
    if (!M.linear || len < 32) return map_bytes_scalar(M, src, len, dst, reversed);
    const __m512i A = _mm512_set1_epi64(static_cast<long long>(M.affine));
    if (!reversed) {
        // Masked lanes are neither read nor written: the tail needs no buffer.
        for (std::size_t i = 0; i < len; i += 64) {
            const __mmask64 k = head_mask(len - i);
            const __m512i v = _mm512_maskz_loadu_epi8(k, src + i);
            _mm512_mask_storeu_epi8(dst + i, k, _mm512_gf2p8affine_epi64_epi8(v, A, 0));
        }
        return;
    }
    std::size_t i = 0;
    for (; i + 64 <= len; i += 64)
        store512(dst + i,
                 _mm512_gf2p8affine_epi64_epi8(reverse64(load512(src + len - i - 64)), A, 0));
    if (i == len) return;
    // The first c < 64 source bytes at the end of a vector, so that reversing it brings them
    // to its start.
    const std::size_t c = len - i;
    alignas(64) uint8_t buf[64] = {};
    std::memcpy(buf + 64 - c, src, c);
    _mm512_mask_storeu_epi8(dst + i, head_mask(c),
                            _mm512_gf2p8affine_epi64_epi8(reverse64(load512(buf)), A, 0));
}

}  // namespace rsl
