#include "interp/row_axpy.hpp"

#include <array>

#include "gf/gf.hpp"

namespace rsl {

void row_axpy_ref(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    for (std::size_t k = 0; k < len; ++k) dst[k] ^= gf_mul(f, src[k]);
}

// One 256-entry product table for f turns each byte into a lookup and an XOR, without the
// zero tests of gf_mul; the table costs 256 steps, so short rows take the reference path.
void row_axpy(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    if (f == 0) return;
    if (len < 256) return row_axpy_ref(dst, src, f, len);
    std::array<uint8_t, 256> fb;
    fb[0] = 0;
    const unsigned lf = gf_log[f];
    for (unsigned b = 1; b < 256; ++b) fb[b] = gf_exp[lf + gf_log[b]];
    for (std::size_t k = 0; k < len; ++k) dst[k] ^= fb[src[k]];
}

}  // namespace rsl
