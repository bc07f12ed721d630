// AVX2: a linear byte map is a byte shuffle of each 4-bit half, 32 bytes a vector. Built with
// -mavx2 alone.
#include <cstring>

#include "gf/byte_map.hpp"
#include "simd_x86.hpp"
#include "variants.hpp"

namespace rsl {

namespace {

__m256i both_lanes(const uint8_t* table) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

// The 32 bytes in the opposite order: each 128-bit lane reversed, then the two lanes swapped.
__m256i reverse32(__m256i v) {
    const __m256i back = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                          15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    v = _mm256_shuffle_epi8(v, back);
    return _mm256_permute2x128_si256(v, v, 0x01);
}

}  // namespace

void map_bytes_avx2(const ByteMap& M, const uint8_t* src, std::size_t len, uint8_t* dst,
                    bool reversed) {
    // A short run costs less looked up than through a vector and its buffer.
    if (!M.linear || len < 32) return map_bytes_scalar(M, src, len, dst, reversed);
    const __m256i lo = both_lanes(M.lo), hi = both_lanes(M.hi), nib = _mm256_set1_epi8(0x0f);
    auto map = [&](__m256i b) {
        const __m256i l = _mm256_shuffle_epi8(lo, _mm256_and_si256(b, nib));
        const __m256i h = _mm256_shuffle_epi8(hi, _mm256_and_si256(_mm256_srli_epi16(b, 4), nib));
        return _mm256_xor_si256(l, h);
    };
    std::size_t i = 0;
    for (; i + 32 <= len; i += 32) {
        const __m256i v = reversed ? reverse32(load256(src + len - i - 32)) : load256(src + i);
        store256(dst + i, map(v));
    }
    if (i == len) return;
    // The last c < 32 bytes through a buffer: at the end of a vector when reversed, so that
    // reversing it brings them to its start.
    const std::size_t c = len - i;
    alignas(32) uint8_t buf[32] = {};
    if (reversed) std::memcpy(buf + 32 - c, src, c);
    else std::memcpy(buf, src + i, c);
    const __m256i v = reversed ? reverse32(load256(buf)) : load256(buf);
    store256(buf, map(v));
    std::memcpy(dst + i, buf, c);
}

}  // namespace rsl
