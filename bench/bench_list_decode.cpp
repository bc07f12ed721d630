// The list-decoding path per stage, on words beyond the classical radius: interpolation matrix,
// nullspace, root finding (Q from the first basis vector, Hensel lifting or Roth–Ruckenstein)
// and candidate recovery, for (15, 5) with 6 errors, (31, 11) with 12, and the two largest
// problems the decoder accepts, (71, 30) with 25 (1988 × 1995) and (199, 130) with 38
// (1990 × 1992). The argument is the code's index in `codes`.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include "decoder/list_stages.hpp"
#include "decoder/recover.hpp"
#include "gf/gf.hpp"
#include "interp/interp.hpp"
#include "poly/classical.hpp"
#include "rs_words.hpp"

namespace {

struct Code {
    int n, k, errors;
};
constexpr Code codes[] = {{15, 5, 6}, {31, 11, 12}, {71, 30, 25}, {199, 130, 38}};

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
    const rsl::Poly word =
        rsl_bench::noisy_words(c.n, c.k, c.errors, 1, uint32_t(c.n * 1000 + c.k)).front().received;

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
