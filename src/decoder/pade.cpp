// Padé approximants by the extended Euclidean algorithm. With A_0 = x^(d+1), R_0 = s and the
// cofactors U_prev = 0, U = 1, every remainder satisfies r ≡ U·s (mod x^(d+1)): β/λ = r/U
// agrees with s up to x^d.
#include <utility>

#include "decoder/recover.hpp"
#include "gf/gf.hpp"

namespace rsl {
namespace {

// (λ, β) with λ(0) = 1 when λ(0) != 0; scaling both keeps β/λ.
FractionPair normalised(Poly lambda, Poly beta) {
    if (lambda[0] != 0) {
        const uint8_t inv = gf_inv(static_cast<uint8_t>(lambda[0]));
        lambda = poly_scale(lambda, inv);
        beta = poly_scale(beta, inv);
    }
    return {std::move(lambda), std::move(beta)};
}

}  // namespace

std::vector<FractionPair> pade_pairs(const Poly& s, int32_t a, int32_t b) {
    Poly R = poly_low_bytes(s);
    const int32_t d = poly_deg(R);
    Poly A(static_cast<std::size_t>(d) + 2, 0);  // x^(d+1)
    A.back() = 1;
    Poly U_prev{0}, U{1};
    std::vector<FractionPair> out;
    if (poly_deg(R) <= b) out.push_back({{1}, R});

    // deg R falls at every step, so the loop ends after at most d + 1 divisions.
    while (!poly_is_zero(R)) {
        auto [Q, r] = poly_divmod(A, R);
        Poly U_new = poly_add(U_prev, poly_mul(Q, U));
        const int32_t deg_r = poly_deg(r);
        if (!poly_is_zero(U_new) && poly_deg(U_new) <= a && deg_r <= b &&
            poly_deg(poly_gcd(U_new, r)) == 0)
            out.push_back(normalised(U_new, r));
        if (deg_r <= b) break;
        A = std::move(R);
        R = std::move(r);
        U_prev = std::move(U);
        U = std::move(U_new);
    }
    return out;
}

}  // namespace rsl
