// Wu's parameter choice: radius, multiplicity, then the first (m, Ly) with more unknowns than
// equations. Integer arithmetic is signed 32-bit with wrap-around (common/checked.hpp),
// doubles are evaluated in the order written, so odd arguments give a record, never a fault.
#include "decoder/params.hpp"

#include <algorithm>
#include <cmath>

#include "common/checked.hpp"

namespace rsl {
namespace {

constexpr double eps = 1e-9;              // keeps a radius that is exactly an integer below it
constexpr int32_t m_unbounded = 100;      // starting multiplicity when the radius leaves no gap
constexpr int32_t m_limit = 500;          // the multiplicity stops growing past this
constexpr int32_t m_tries = 60;           // multiplicities m, m + 1, … tried for the degree bounds
constexpr int32_t N_limit = 6002;         // N = n·(m + 1)·m = 2·equations; at most 3000 equations

// C(m): m·2n·(m+1)·τ >= ((m+1)·t − t0)², the multiplicity still too small for radius t.
bool too_small(int32_t m, int32_t n, int32_t t, int32_t t0, int32_t tau) {
    const double q = double(sub32(mul32(add32(m, 1), t), t0));
    return double(m) * (2.0 * double(n)) * double(add32(m, 1)) * double(tau) >= q * q;
}

int32_t multiplicity(int32_t n, int32_t t, int32_t t0, int32_t tau, double gap) {
    // m0 = ⌈τ / gap⌉; a NaN gap (k <= 0) takes the unbounded start too.
    int32_t m = gap > eps ? to_int32(std::ceil(double(tau) / gap)) : m_unbounded;
    m = std::max(m, 1);
    if (!too_small(m, n, t, t0, tau)) return m;
    for (;;) {
        const bool past = int64_t{m} + 1 > m_limit;  // in 64 bits: m + 1 may wrap
        m = add32(m, 1);
        if (past || !too_small(m, n, t, t0, tau)) return m;
    }
}

// Whether Σ_{j=0..Ly} max(0, LQ − j·w + 1), the number of monomials, exceeds need (= N ÷ 2).
// Counted in 64 bits and stopped as soon as the answer is known: with w <= 0 every term is at
// least 1, and with w > 0 the terms stay negative once they are, so at most need + 2 terms are
// visited even when Ly is near 2^31 (as odd arguments can make it).
bool more_monomials_than(int64_t Ly, int64_t LQ, int64_t w, int64_t need) {
    int64_t count = 0;
    for (int64_t j = 0; j <= Ly && count <= need; ++j) {
        const int64_t r = LQ - j * w;
        if (r >= 0) count += r + 1;
        else if (w > 0) break;
    }
    return count > need;
}

// The degree bounds: the first m' = m … m + 59, and within it the first Ly', whose support has
// more monomials than there are equations (count > N ÷ 2), so the system has a non-zero solution.
bool search_bounds(int32_t n, int32_t L_Lam, int32_t t, int32_t t0, int32_t tau, int32_t w,
                   WuParams& P) {
    for (int32_t off = 0; off < m_tries; ++off) {
        const int32_t mp = add32(P.m, off);
        const int32_t N = mul32(mul32(n, add32(mp, 1)), mp);  // wraps for large n·m'²; callers that build the system recount it in 64 bits
        if (N >= N_limit) return false;
        // E = ⌊((m' − 1)·t + t0) / (2τ)⌋, the y-degree the radius asks for; E − 1 … E + 2 tried.
        const double num = double(add32(mul32(sub32(mp, 1), t), t0));
        const int32_t E = to_int32(std::trunc(num / double(mul32(2, tau))));
        for (int64_t Lyp = std::max<int64_t>(1, int64_t{E} - 1); Lyp <= int64_t{E} + 2; ++Lyp) {
            const auto Ly = static_cast<int32_t>(Lyp);  // fits: 2τ is even, so |E| <= 2^30
            // LQ' = t·m' − (t − deg Λ)·Ly' − 1
            const int32_t LQ = sub32(sub32(mul32(t, mp), mul32(sub32(t, L_Lam), Ly)), 1);
            if (LQ < 0) continue;
            if (more_monomials_than(Ly, LQ, w, div32(N, 2))) {
                P.m = mp, P.Ly = Ly, P.LQ = LQ;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

WuParams wu_params(int32_t n, int32_t k, int32_t L_Lam, int32_t L_B, int32_t t) {
    WuParams P{};
    const int32_t t0 = div32(add32(sub32(n, k), 1), 2);
    const int32_t L_xB = add32(L_B, 1);
    const int32_t w = sub32(L_Lam, L_xB);

    // Johnson radius n − √(n(n − 2t0)); NaN when the product is negative (k <= 0), and then
    // t_max converts to INT32_MIN, below every radius.
    const double s = std::sqrt(double(sub32(n, mul32(2, t0))) * double(n));
    const int32_t t_max = to_int32(std::floor(double(n) - s - eps));
    t = t >= 0 ? std::min(t, t_max) : t_max;
    t = std::max(t, add32(t0, 1));
    const int32_t tau = sub32(t, t0);
    const double gap = (double(n) - s) - double(t);

    P.t = t, P.t0 = t0, P.w = w, P.L_xB = L_xB;
    P.m = multiplicity(n, t, t0, tau, gap);
    P.ok = search_bounds(n, L_Lam, t, t0, tau, w, P);
    if (!P.ok) {
        // Fallback bounds; note t − L_xB here where the search uses t − L_Lam.
        // Ly = max(1, ((m − 1)·t + t0) ÷ (2τ))
        P.Ly = std::max(1, div32(add32(mul32(sub32(P.m, 1), t), t0), mul32(2, tau)));
        // LQ = max(0, Ly·(t − deg x·B) + t − t0 − 1)
        P.LQ = std::max(0, sub32(sub32(add32(mul32(P.Ly, sub32(t, L_xB)), t), t0), 1));
    }
    // Ls = max(3t − deg Λ − 2·t0, 4τ, 2)
    P.Ls = std::max({sub32(sub32(mul32(3, t), L_Lam), mul32(2, t0)), mul32(4, tau), 2});
    return P;
}

}  // namespace rsl
