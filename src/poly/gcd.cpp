#include "gf/gf.hpp"
#include "poly/poly.hpp"

namespace rsl {
namespace {

// Euclid runs on the low bytes of its operands, so every leading coefficient it divides by
// is a non-zero field element and each division step shortens the remainder.
Poly low_bytes(const Poly& p) {
    Poly r(p.size());
    for (size_t i = 0; i < p.size(); ++i) r[i] = low_byte(p[i]);
    return poly_trim(std::move(r));
}

// r mod d for d != 0, both trimmed byte polynomials.
Poly poly_rem(Poly r, const Poly& d) {
    const uint8_t inv = gf_inv(low_byte(d.back()));
    while (r.size() >= d.size() && !poly_is_zero(r)) {
        const uint8_t q = gf_mul(low_byte(r.back()), inv);
        const size_t s = r.size() - d.size();
        for (size_t i = 0; i < d.size(); ++i) r[s + i] ^= gf_mul(low_byte(d[i]), q);
        r = poly_trim(std::move(r));
    }
    return r;
}

}  // namespace

// Monic gcd; [0] when both are zero.
Poly poly_gcd(const Poly& a_in, const Poly& b_in) {
    Poly a = low_bytes(a_in);
    Poly b = low_bytes(b_in);
    while (!poly_is_zero(b)) {
        Poly r = poly_rem(a, b);
        a = std::move(b);
        b = std::move(r);
    }
    if (!poly_is_zero(a)) a = poly_scale(a, gf_inv(low_byte(a.back())));
    return a;
}

}  // namespace rsl
