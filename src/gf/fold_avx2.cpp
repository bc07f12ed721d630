// AVX2 fold: the 32 accumulators are one register, multiplied by c with the split 4-bit
// tables once per 32 coefficients. Built with -mavx2 alone.
#include <algorithm>

#include "simd_x86.hpp"
#include "variants.hpp"

namespace rsl {

void fold32_avx2(const uint8_t* r, std::size_t len, uint8_t c, uint8_t* out) {
    fold32_avx2_in(gf_mul_tables, r, len, c, out);
}

void fold32_avx2_in(const MulTables& t, const uint8_t* r, std::size_t len, uint8_t c,
                    uint8_t* out) {
    // A row within one block is its own remainder, and needs no product (short rows are common:
    // a high-rate code's rows are about 32 coefficients). Written straight to out: a copy read
    // back at once as one register would wait for its narrow stores.
    if (len <= 32) {
        std::fill_n(out, 32, uint8_t{0});
        std::copy(r, r + len, out);
        return;
    }
    // The top block, partial or whole, through a zeroed copy: nothing past r + len is read.
    alignas(32) uint8_t top[32] = {};
    std::size_t t0 = (len - 1) / 32 * 32;
    std::copy(r + t0, r + len, top);
    const NibbleProduct times_c(t, c);
    __m256i acc = load256(top);
    while (t0 > 0) {
        t0 -= 32;
        acc = _mm256_xor_si256(times_c(acc), load256(r + t0));
    }
    store256(out, acc);
}

}  // namespace rsl
