// Parameters of the complete list path, and the radius up to which they exist.
//
// Legend: N = n − k, t the radius, (d_Lam, d_xB) the basis degrees, m the multiplicity,
// Ly/LQ/w the degree bounds of Q(x, y), nu its number of monomials.
#include <algorithm>
#include <optional>

#include "decoder/list_complete.hpp"
#include "interp/interp.hpp"

namespace rsl {
namespace {

// For Λ* = λ·Λ + β·x·B with e errors, G = λ^Ly·Q(x, β/λ) has degree <= LQ + Ly·(e − d_Lam)
// and a zero of order m at each error position: it vanishes, and β/λ is a root of Q, when
// LQ <= (m − Ly)·e + Ly·d_Lam − 1. Linear in e, so the two ends of e_min … t decide.
int64_t weighted_degree_bound(int32_t m, int32_t Ly, int32_t d_Lam, int32_t e_min, int32_t t) {
    const auto at = [&](int64_t e) { return (int64_t{m} - Ly) * e + int64_t{Ly} * d_Lam - 1; };
    return std::min(at(e_min), at(t));
}

// The smallest y-degree with more monomials than equations, within the unknowns' limit:
// Kötter's iteration carries Ly + 1 polynomials, so fewer cost less at the same system size.
std::optional<int32_t> smallest_y_degree(int32_t m, int64_t equations, int32_t d_Lam, int32_t w,
                                         int32_t e_min, int32_t t) {
    for (int32_t Ly = 0; Ly <= complete_max_unknowns; ++Ly) {
        const int64_t LQ = weighted_degree_bound(m, Ly, d_Lam, e_min, t);
        // LQ never grows with Ly (e >= d_Lam), and for w > 0 the rows past LQ / w are empty.
        if (LQ < 0 || (w > 0 && int64_t{Ly} * w > LQ)) break;
        const int64_t nu = monomial_count(Ly, static_cast<int32_t>(LQ), w);
        if (nu > equations && nu <= complete_max_unknowns) return Ly;
    }
    return std::nullopt;
}

}  // namespace

std::optional<WuParams> complete_params(int32_t n, int32_t k, int32_t t, int32_t d_Lam,
                                        int32_t d_xB) {
    const int32_t N = n - k;
    if (t <= N / 2 || t > N || d_Lam < 1 || d_xB < 1 || d_Lam > t || d_xB > t)
        return std::nullopt;
    const int32_t e_min = std::max(d_Lam, N / 2 + 1);
    const int32_t w = d_Lam - d_xB;
    for (int32_t m = 1;; ++m) {
        const int64_t equations = int64_t{n} * m * (m + 1) / 2;
        if (equations > complete_max_equations) return std::nullopt;
        const std::optional<int32_t> Ly = smallest_y_degree(m, equations, d_Lam, w, e_min, t);
        if (!Ly) continue;
        const auto LQ = static_cast<int32_t>(weighted_degree_bound(m, *Ly, d_Lam, e_min, t));
        // K = (t − d_Lam) + (t − d_xB) + 1 coefficients fix β/λ: two fractions within those
        // bounds that agree to x^K are equal.
        const int32_t K = 2 * t - N;
        return WuParams{.t = t, .t0 = (N + 1) / 2, .m = m, .Ly = *Ly, .LQ = LQ, .w = w,
                        .Ls = K - 1, .L_xB = d_xB, .ok = true};
    }
}

int32_t complete_radius(int32_t n, int32_t k) {
    const int32_t N = n - k;
    int32_t reach = N / 2;
    // Past N a radius would hold codewords N + 1 apart; the bounds above assume e <= N.
    for (int32_t t = N / 2 + 1; t <= N; ++t) {
        for (int32_t d_Lam = N + 1 - t; d_Lam <= t; ++d_Lam)
            if (!complete_params(n, k, t, d_Lam, N + 1 - d_Lam)) return reach;
        reach = t;
    }
    return reach;
}

}  // namespace rsl
