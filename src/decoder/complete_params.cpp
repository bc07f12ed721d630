// Parameters of the complete list path, chosen by what they cost, and the radius up to which
// they exist.
//
// Legend: N = n − k, t the radius, (d_Lam, d_xB) the basis degrees, m the multiplicity,
// Ly/LQ/w the degree bounds of Q(x, y), nu its number of monomials, C = n·m(m + 1)/2 the
// number of equations.
#include <algorithm>
#include <limits>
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

// The system's unknowns less the equations it may hold at most, when `zeros` of the n points
// have y = 0 (the positions where Λ vanishes): there D_{a,b}Q is the a-th derivative of the
// row Q_b at x_i, so those points ask of each row b < m only that it vanish to order m − b at
// each of them, at most the row's length in independent equations. The other points hold
// m(m + 1)/2 each. A Q exists when this is positive; it never falls as LQ grows.
int64_t slack(int32_t n, int32_t m, int32_t Ly, int64_t LQ, int32_t w, int32_t zeros) {
    int64_t free = monomial_count(Ly, static_cast<int32_t>(LQ), w);
    for (int32_t b = 0; zeros > 0 && b < m && b <= Ly; ++b) {
        const int64_t len = std::max<int64_t>(0, LQ - int64_t{w} * b + 1);
        free -= std::min(len, int64_t{zeros} * (m - b));
    }
    return free - int64_t{n - zeros} * m * (m + 1) / 2;
}

// The least LQ in lo … hi that leaves a solution (slack grows with LQ).
int32_t least_LQ(int32_t n, int32_t m, int32_t Ly, int32_t w, int32_t zeros, int64_t lo,
                 int64_t hi) {
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (slack(n, m, Ly, mid, w, zeros) > 0) hi = mid;
        else lo = mid + 1;
    }
    return static_cast<int32_t>(lo);
}

// Parameters at multiplicity m whatever m is (complete_params_at's, without its cap).
std::optional<WuParams> params_at(int32_t n, int32_t k, int32_t t, int32_t d_Lam, int32_t d_xB,
                                  int32_t m, int32_t zeros) {
    const int32_t N = n - k;
    if (t <= N / 2 || t > N || d_Lam < 1 || d_xB < 1 || d_Lam > t || d_xB > t || m < 1 ||
        zeros < 0 || zeros > std::min(d_Lam, n))
        return std::nullopt;
    // λ = 0 or β = 0 leaves Λ* = Λ, the classical candidate: every other codeword has both,
    // deg λ = e − d_Lam >= 0 and deg β = e − d_xB >= 0 (and so e > N/2, as d_Lam + d_xB = N + 1).
    const int32_t e_min = std::max(d_Lam, d_xB);
    const int32_t w = d_Lam - d_xB;
    // The smallest y-degree whose largest support leaves more unknowns than equations: Kötter's
    // iteration carries Ly + 1 polynomials, so fewer cost less at the same system size. Then
    // the least LQ that still leaves a solution: any smaller LQ keeps the guarantee, and every
    // monomial fewer is a column fewer to interpolate and a smaller Q to search.
    for (int32_t Ly = 0;; ++Ly) {
        const int64_t LQ = weighted_degree_bound(m, Ly, d_Lam, e_min, t);
        // LQ never grows with Ly (e >= d_Lam), and for w > 0 the rows past LQ / w are empty.
        if (LQ < 0 || (w > 0 && int64_t{Ly} * w > LQ)) return std::nullopt;
        if (slack(n, m, Ly, LQ, w, zeros) <= 0) continue;
        const int64_t lo = w > 0 ? int64_t{Ly} * w : 0;  // the row y^Ly stays in the support
        const int32_t K = 2 * t - N;
        // K = (t − d_Lam) + (t − d_xB) + 1 coefficients fix β/λ: two fractions within those
        // bounds that agree to x^K are equal.
        return WuParams{.t = t, .t0 = (N + 1) / 2, .m = m, .Ly = Ly,
                        .LQ = least_LQ(n, m, Ly, w, zeros, lo, LQ), .w = w, .Ls = K - 1,
                        .L_xB = d_xB, .ok = true};
    }
}

}  // namespace

std::optional<WuParams> complete_params_at(int32_t n, int32_t k, int32_t t, int32_t d_Lam,
                                           int32_t d_xB, int32_t m, int32_t zeros) {
    if (m > complete_max_m) return std::nullopt;
    return params_at(n, k, t, d_Lam, d_xB, m, zeros);
}

std::optional<WuParams> complete_params_unbounded(int32_t n, int32_t k, int32_t t, int32_t d_Lam,
                                                  int32_t d_xB) {
    // The multiplicity a radius needs grows without bound towards complete_radius's limit;
    // past a few hundred the figures mean nothing more than "out of reach".
    for (int32_t m = 1; m <= 4 * complete_max_m; ++m)
        if (auto P = params_at(n, k, t, d_Lam, d_xB, m, 0)) return P;
    return std::nullopt;
}

std::optional<WuParams> complete_params(int32_t n, int32_t k, int32_t t, int32_t d_Lam,
                                        int32_t d_xB, double limit, int32_t zeros) {
    std::optional<WuParams> best;
    double best_cost = limit;
    for (int32_t m = 1; m <= complete_max_m; ++m) {
        // The floor grows with m: past the best so far nothing cheaper follows.
        if (complete_cost_floor(n, m, zeros) >= best_cost) break;
        const std::optional<WuParams> P = complete_params_at(n, k, t, d_Lam, d_xB, m, zeros);
        if (!P || !complete_fits(n, *P)) continue;
        if (const double c = complete_cost(n, *P); c < best_cost) best = P, best_cost = c;
    }
    return best;
}

std::optional<WuParams> complete_params_serving(int32_t n, int32_t k, int32_t r, int32_t d_Lam,
                                                int32_t d_xB, int32_t zeros) {
    std::optional<WuParams> best;
    double best_cost = std::numeric_limits<double>::infinity();
    for (int32_t t = r, R = complete_radius(n, k); t <= R; ++t) {
        const std::optional<WuParams> P = complete_params(n, k, t, d_Lam, d_xB, best_cost, zeros);
        if (!P) continue;
        if (const double c = complete_cost(n, *P); c < best_cost) best = P, best_cost = c;
    }
    return best;
}

int32_t complete_radius(int32_t n, int32_t k) {
    const int32_t N = n - k;
    // With Ly ≈ λ·m and m large, nu/m² tends to λ·t − λ²·(t − (N + 1)/2) at best, most at
    // λ = t / (2t − N − 1): t² / (2(2t − N − 1)), whatever the split. It passes the equations'
    // n/2 exactly when (n − t)² > n·(k − 1), below the Guruswami–Sudan radius; past N a radius
    // would hold codewords N + 1 apart, and the bounds above assume e <= N.
    int32_t reach = N / 2;
    while (reach < N && int64_t{n - reach - 1} * (n - reach - 1) > int64_t{n} * (k - 1)) ++reach;
    return reach;
}

}  // namespace rsl
