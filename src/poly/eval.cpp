#include "gf/gf.hpp"
#include "poly/poly.hpp"

namespace rsl {

// Horner from the top coefficient down. Each coefficient is XORed in whole and only the
// running value's low byte enters the next product, so p_0 reaches the result unreduced.
int32_t poly_eval(const Poly& p, int32_t x) {
    const uint8_t xb = low_byte(x);
    int32_t acc = 0;
    for (auto it = p.rbegin(); it != p.rend(); ++it) acc = gf_mul(low_byte(acc), xb) ^ *it;
    return acc;
}

}  // namespace rsl
