#include "gf/gf.hpp"
#include "poly/poly.hpp"

namespace rsl {

// Horner from the top coefficient down.
uint8_t poly_eval(const Poly& p, uint8_t x) {
    uint8_t acc = 0;
    for (auto it = p.rbegin(); it != p.rend(); ++it)
        acc = gf_mul(acc, x) ^ static_cast<uint8_t>(*it);
    return acc;
}

}  // namespace rsl
