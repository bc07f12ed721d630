// The list-decoding path per stage, on words beyond the classical radius: interpolation matrix,
// nullspace, root finding (Q from the first basis vector, Hensel lifting or Roth–Ruckenstein)
// and candidate recovery, for (15, 5) with 6 errors, (31, 11) with 12, and the two largest
// problems the decoder accepts, (71, 30) with 25 (1988 × 1995) and (199, 130) with 38
// (1990 × 1992). The argument is the code's index in `codes`.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

#include "decoder/list_stages.hpp"
#include "decoder/recover.hpp"
#include "gf/gf.hpp"
#include "interp/interp.hpp"
#include "poly/classical.hpp"

namespace {

struct Code {
    int n, k, errors;
};
constexpr Code codes[] = {{15, 5, 6}, {31, 11, 12}, {71, 30, 25}, {199, 130, 38}};

// Systematic codeword: x^(n−k)·m(x) plus its remainder modulo Π (x + α^i), i < n − k.
rsl::Poly encode(int n, int k, const rsl::Poly& msg) {
    rsl::Poly g{1};
    for (int i = 0; i < n - k; ++i) g = rsl::poly_mul(g, {rsl::gf_pow[i], 1});
    rsl::Poly r(n - k, 0);
    r.insert(r.end(), msg.begin(), msg.end());
    for (int d = n - 1; d >= n - k; --d) {  // g is monic: cancel the top coefficient
        const uint8_t c = uint8_t(r[d]);
        for (int j = 0; j <= n - k; ++j) r[d - (n - k) + j] ^= rsl::gf_mul(c, uint8_t(g[j]));
    }
    std::copy(msg.begin(), msg.end(), r.begin() + (n - k));
    return r;
}

// Everything one word's stages need, computed once: the inputs of each stage and its output.
struct Problem {
    rsl::DecodeContext ctx;
    rsl::WuParams P{};
    rsl::MonomialList monomials;
    rsl::Points points;
    rsl::Matrix M;   // zero rows dropped
    rsl::Matrix Ns;
    rsl::BiPoly Q;   // from Ns[0]
    std::vector<rsl::Poly> series;
};

Problem make_problem(const Code& c) {
    rsl::gf_init_tables();
    std::mt19937 rng(c.n * 1000 + c.k);
    std::uniform_int_distribution<int> byte(0, 255), nonzero(1, 255);
    rsl::Poly msg(c.k);
    for (auto& m : msg) m = byte(rng);
    rsl::Poly word = encode(c.n, c.k, msg);
    std::vector<int> pos(c.n);
    std::iota(pos.begin(), pos.end(), 0);
    std::shuffle(pos.begin(), pos.end(), rng);
    for (int e = 0; e < c.errors; ++e) word[pos[e]] ^= nonzero(rng);

    Problem p;
    auto [Lam, B] = rsl::berlekamp_massey(rsl::rs_syndromes(c.n, c.k, word));
    p.ctx = {.n = c.n, .k = c.k, .received = word, .t_target = -1, .Lam = Lam, .B = B,
             .L_Lam = rsl::poly_deg(Lam), .L_B = rsl::poly_deg(B), .classical = std::nullopt};
    bool ok = false;
    p.P = *rsl::list_params(p.ctx, ok);
    p.monomials = rsl::monomial_list(p.P.Ly, p.P.LQ, p.P.w);
    p.points = rsl::interpolation_points(p.ctx);
    p.M = rsl::build_interp(p.points.xs, p.points.ys, p.points.at_infinity, p.P.m, p.monomials,
                            p.P.Ly);
    std::erase_if(p.M, [](const rsl::Poly& r) {
        return std::all_of(r.begin(), r.end(), [](int32_t v) { return v == 0; });
    });
    p.Ns = rsl::nullspace(p.M);
    p.Q = rsl::vec_to_Q(p.Ns.at(0), p.monomials, p.P.Ly);
    p.series = rsl::series_roots(p.Q, p.P.Ls + 1);
    return p;
}

const Problem& problem(int64_t i) {
    static const std::vector<Problem> all = [] {
        std::vector<Problem> v;
        for (const Code& c : codes) v.push_back(make_problem(c));
        return v;
    }();
    return all[static_cast<std::size_t>(i)];
}

void label(benchmark::State& state, const Problem& p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%d, %d), %zu x %zu", p.ctx.n, p.ctx.k, p.M.size(),
                  p.monomials.size());
    state.SetLabel(text);
}

void BM_interp_matrix(benchmark::State& state) {
    const Problem& p = problem(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(rsl::build_interp(p.points.xs, p.points.ys, p.points.at_infinity,
                                                   p.P.m, p.monomials, p.P.Ly));
    label(state, p);
}

void BM_nullspace(benchmark::State& state) {
    const Problem& p = problem(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(rsl::nullspace(p.M));
    label(state, p);
}

void BM_root_finding(benchmark::State& state) {
    const Problem& p = problem(state.range(0));
    for (auto _ : state) {
        const rsl::BiPoly Q = rsl::vec_to_Q(p.Ns[0], p.monomials, p.P.Ly);
        benchmark::DoNotOptimize(rsl::series_roots(Q, p.P.Ls + 1));
    }
    label(state, p);
}

void BM_recovery(benchmark::State& state) {
    const Problem& p = problem(state.range(0));
    std::size_t found = 0;
    for (auto _ : state) {
        for (const rsl::Poly& s : p.series)
            found += rsl::recover_from_series(p.ctx.n, p.ctx.k, s, p.ctx.Lam, p.ctx.B,
                                              p.ctx.L_Lam, p.ctx.L_B + 1, p.P.t, 0,
                                              p.ctx.received)
                         .size();
    }
    if (found == 0) state.SkipWithError("the series gave no candidate");
    label(state, p);
}

// The two largest problems take seconds in the nullspace: a single pass each.
BENCHMARK(BM_interp_matrix)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nullspace)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nullspace)->DenseRange(2, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_root_finding)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_recovery)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
