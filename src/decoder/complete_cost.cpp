// What the complete list path costs per word, predicted from its parameters, and the radii
// that follow from it.
//
// The model is a sum of the stages' operation counts, each with a weight fitted to timings of
// the actual decoder (bench/fit_complete_cost.py: random words with exactly t errors decoded
// on one thread at forced multiplicities 1 … 12, (n, k) from (71, 30) to (255, 64), a
// non-negative least-squares fit of the seconds per word weighted by 1/seconds):
//
//   seconds ≈ a_K·C·L·nu + a_T·n·m·L·nu + a_L·n·m·L² + a_R·K·L²·nu + a_Q·C·L²·nu + a_0·n·N
//
// with C = n·m(m + 1)/2 equations, L = Ly + 1 polynomials, nu monomials, K the series length.
// Kötter's iteration updates the polynomials at every constraint (a_K), after the Taylor
// tables of each point, nu bytes per polynomial and m orders (a_T), with bookkeeping per
// polynomial and row (a_L); the root search transforms Q, about nu coefficients, at each of K
// levels for up to L branches (a_R); syndromes, Berlekamp–Massey, the corrections and the
// distances are a_0. The fit gave the other terms tried (C·L², and dim²·nu for the canonical
// basis, which the decoder no longer builds) little or no weight. Predicted / measured: median
// 0.92, from 0.48 to 2.30 (the first nine multiplicities of each radius). One form for every m
// although the Taylor tables at m ≤ 3 are dot products (kotter.cpp), m(m + 1)/2 per polynomial
// and point: the fit leans on a_T for them and stays within the spread above.
//
// Past m ≈ 12 the updates grow faster than C·L·nu: the polynomials a constraint touches fill
// more of their rows as they grow, and at the multiplicities short codes need at max_radius
// (25 to 70) the first five terms fell 4 to 15 times short ((31, 3) at 23: 1.74 s predicted,
// 17 s measured). a_Q·C·L²·nu, fitted to words at m = 13 … 69 on (31, 3), (60, 13), (60, 19),
// (71, 30), (255, 64) and (255, 127) with the other weights kept, brings those to predicted /
// measured 0.55 … 1.30 and adds under 2 % below m = 12. (Those timings ran beside other work;
// each was scaled by the ratio, 0.56, that the weights above give to the words at m < 13 timed
// with them.) C·L·m² (the Taylor tables' updates) and C·L·nu·m fitted worse.
//
// Legend: N = n − k, t the radius, m the multiplicity, Ly/LQ/w the degree bounds, nu the number
// of monomials, K = Ls + 1 the series length.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "decoder/list_complete.hpp"
#include "interp/interp.hpp"

namespace rsl {
namespace {

// The fitted weights, in seconds per operation (bench/fit_complete_cost.py prints them).
constexpr double a_K = 8e-13;
constexpr double a_T = 6.4e-11;
constexpr double a_L = 5.4e-9;
constexpr double a_R = 2.1e-11;
constexpr double a_0 = 1.8e-9;
constexpr double a_Q = 1.5e-13;

struct Counts {
    double C, L, nu, dim, K;
};

Counts counts(int32_t n, const WuParams& P) {
    const double C = double(n) * P.m * (P.m + 1) / 2;
    const double nu = double(monomial_count(P.Ly, P.LQ, P.w));
    return {C, double(P.Ly) + 1, nu, std::max(nu - C, 1.0), double(P.Ls) + 1};
}

}  // namespace

double complete_cost(int32_t n, const WuParams& P) {
    const Counts c = counts(n, P);
    const double N = double(2 * P.t - P.Ls - 1);
    return a_K * c.C * c.L * c.nu + a_T * n * P.m * c.L * c.nu + a_L * n * P.m * c.L * c.L +
           a_R * c.K * c.L * c.L * c.nu + a_Q * c.C * c.L * c.L * c.nu + a_0 * n * N;
}

double complete_cost_floor(int32_t n, int32_t m, int32_t zeros) {
    // L >= 1 and nu > the independent equations, at least those of the points with y != 0.
    const double C = double(n) * m * (m + 1) / 2, held = double(n - zeros) * m * (m + 1) / 2;
    return a_K * C * held + a_T * n * m * held + a_Q * C * held;
}

CompleteLoad complete_load(int32_t n, const WuParams& P) {
    const Counts c = counts(n, P);
    return {.seconds = complete_cost(n, P), .bytes = c.L * c.nu,
            .root_steps = 4 * c.K * c.L * c.nu};
}

bool complete_fits(int32_t n, const WuParams& P) {
    // The root search gives up past complete_root_work steps (L·nu for each branch at each of
    // K levels, a handful of branches on any word that has the radius's errors), Kötter's
    // basis holds L·nu bytes: parameters past either would fail on some words.
    const CompleteLoad load = complete_load(n, P);
    return P.m <= complete_max_m && load.root_steps <= complete_max_root_steps &&
           load.bytes <= double(complete_max_bytes);
}

std::vector<double> complete_word_costs(int32_t n, int32_t k, double limit) {
    const int32_t N = n - k, R = complete_radius(n, k);
    std::vector<double> cost(static_cast<std::size_t>(R) + 1, a_0 * n * N);
    // Each split takes the cheapest radius at or past r (complete_params_serving): the suffix
    // minimum of its costs by radius. A radius costs what its dearest split does.
    constexpr double none = std::numeric_limits<double>::infinity();
    for (int32_t d_Lam = N + 1 - R; d_Lam <= R; ++d_Lam) {
        double serving = none;
        for (int32_t t = R; t >= std::max({d_Lam, N + 1 - d_Lam, N / 2 + 1}); --t) {
            const auto P = complete_params(n, k, t, d_Lam, N + 1 - d_Lam, limit);
            serving = std::min(serving, P ? complete_cost(n, *P) : none);
            cost[std::size_t(t)] = std::max(cost[std::size_t(t)], serving);
        }
    }
    return cost;
}

int32_t complete_list_radius(int32_t n, int32_t k) {
    const std::vector<double> cost = complete_word_costs(n, k, complete_budget_seconds * 1.0001);
    // The costs never fall as r grows, so the first radius past the budget ends the search.
    int32_t r = (n - k) / 2;
    while (r + 1 < std::ssize(cost) && cost[std::size_t(r) + 1] <= complete_budget_seconds) ++r;
    return r;
}

}  // namespace rsl
