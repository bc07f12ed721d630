// The list-decoding path per stage, on words beyond the classical radius: interpolation matrix,
// nullspace, root finding (Q from the first basis vector, Hensel lifting or Roth–Ruckenstein)
// and candidate recovery, for (15, 5) with 6 errors, (31, 11) with 12, the two largest
// problems the decoder accepts, (71, 30) with 25 (1988 × 1995) and (199, 130) with 38
// (1990 × 1992), and (63, 31) with 18. The argument is the code's index in `codes`.
//
// Interpolation both ways in one run: structured (Kötter's iteration and the canonical basis)
// against dense (the matrix, its zero rows dropped, eliminated), as a stage and inside the
// whole native wu_decode.
#include <benchmark/benchmark.h>

#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "decoder/entry.hpp"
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
constexpr Code codes[] = {{15, 5, 6}, {31, 11, 12}, {71, 30, 25}, {199, 130, 38}, {63, 31, 18}};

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
            found += rsl::entry::recover_from_series(p.ctx.n, p.ctx.k, s, p.ctx.Lam, p.ctx.B,
                                                     p.ctx.L_Lam, p.ctx.L_B + 1, p.P.t, 0,
                                                     p.ctx.received)
                         .size();
    }
    if (found == 0) state.SkipWithError("the series gave no candidate");
    label(state, p);
}

// The interpolation stage as the decoder runs it: the first ten basis vectors and the count.
void BM_interpolation(benchmark::State& state, rsl::Interpolation how) {
    const Problem& p = problem(state.range(0));
    rsl::force_interpolation(how);
    for (auto _ : state)
        benchmark::DoNotOptimize(rsl::interpolation_nullspace(
            p.points.xs, p.points.ys, p.points.at_infinity, p.P.m, p.monomials, p.P.Ly, p.P.LQ,
            p.P.w, 10));
    rsl::force_interpolation(rsl::Interpolation::structured);
    label(state, p);
}

// wu_decode appends its trace to ./debug.txt: the decodes run in a scratch directory.
void enter_scratch_directory() {
    static const bool entered = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "rsl_bench_XXXXXX").string();
        if (mkdtemp(dir.data()) == nullptr) return false;
        std::filesystem::current_path(dir);
        return true;
    }();
    (void)entered;
}

// The whole native decode of words of the code (16 words in turn), trace included.
void BM_wu_decode(benchmark::State& state, rsl::Interpolation how) {
    enter_scratch_directory();
    const Code& c = codes[state.range(0)];
    static std::vector<std::vector<rsl_bench::Word>> words(std::size(codes));
    auto& ws = words[std::size_t(state.range(0))];
    if (ws.empty()) ws = rsl_bench::noisy_words(c.n, c.k, c.errors, 16, uint32_t(c.n * 7 + c.k));
    rsl::force_interpolation(how);
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto& w = ws[i++ % ws.size()];
        const auto cands = rsl::wu_decode(c.n, c.k, w.received, -1);
        found += std::find(cands.begin(), cands.end(), w.msg) != cands.end();
    }
    rsl::force_interpolation(rsl::Interpolation::structured);
    state.counters["found"] = double(found) / double(i);
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)/%d", c.n, c.k, c.errors);
    state.SetLabel(text);
}

// The two largest problems take seconds in the nullspace: a single pass each.
BENCHMARK(BM_interp_matrix)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nullspace)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nullspace)->DenseRange(2, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_interpolation, structured, rsl::Interpolation::structured)
    ->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_interpolation, dense, rsl::Interpolation::dense)
    ->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_root_finding)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_recovery)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_wu_decode, structured, rsl::Interpolation::structured)
    ->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_wu_decode, dense, rsl::Interpolation::dense)
    ->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
