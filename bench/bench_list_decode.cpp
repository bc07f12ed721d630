// The list-decoding path per stage, as the decoder runs it (list_stages.hpp), on words beyond
// the classical radius: interpolation, root finding (Q from the first basis vector, Hensel
// lifting or Roth–Ruckenstein) and candidate recovery, for (15, 5) with 6 errors, (31, 11) with
// 12, the two largest problems the decoder accepts, (71, 30) with 25 (1988 × 1995) and
// (199, 130) with 38 (1990 × 1992), and (63, 31) with 18. The argument is the code's index in
// `codes`.
//
// A comparison with the method the structured interpolation stands in for, labelled "dense"
// (the matrix, its zero rows dropped, eliminated), as a stage and inside the whole native
// wu_decode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "decoder/list_stages.hpp"
#include "gf/gf.hpp"
#include "interp/interp.hpp"
#include "poly/classical.hpp"
#include "isa_context.hpp"
#include "rs_words.hpp"

namespace {

struct Code {
    int n, k, errors;
};
constexpr Code codes[] = {{15, 5, 6}, {31, 11, 12}, {71, 30, 25}, {199, 130, 38}, {63, 31, 18}};

// Everything one word's stages need: the output of each stage before the one timed.
struct Problem {
    rsl::DecodeContext ctx;
    rsl::ListProblem lp;
    std::size_t rows = 0;  // of the interpolation system without its zero rows
    rsl::Matrix Ns;
    std::vector<rsl::Poly> series;  // of the Q of Ns[0]
};

Problem make_problem(const Code& c) {
    const rsl::Poly word =
        rsl_bench::noisy_words(c.n, c.k, c.errors, 1, uint32_t(c.n * 1000 + c.k)).front().received;
    const rsl::TraceOff quiet;
    Problem p;
    p.ctx = rsl::decode_context(c.n, c.k, word, rsl::rs_syndromes(c.n, c.k, word), -1);
    p.lp = rsl::list_problem(p.ctx).value();
    rsl::Interpolated I = rsl::interpolate(p.lp);
    p.rows = I.rows;
    p.Ns = std::move(I.basis.Ns);
    p.series = rsl::series_roots(rsl::vec_to_Q(p.Ns.at(0), p.lp.monomials, p.lp.P.Ly),
                                 p.lp.P.Ls + 1);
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
    std::snprintf(text, sizeof text, "(%d, %d), %zu x %zu", p.ctx.n, p.ctx.k, p.rows,
                  p.lp.monomials.size());
    state.SetLabel(text);
}

void BM_root_finding(benchmark::State& state) {
    const Problem& p = problem(state.range(0));
    for (auto _ : state) {
        const rsl::BiPoly Q = rsl::vec_to_Q(p.Ns[0], p.lp.monomials, p.lp.P.Ly);
        benchmark::DoNotOptimize(rsl::series_roots(Q, p.lp.P.Ls + 1));
    }
    label(state, p);
}

void BM_recovery(benchmark::State& state) {
    const Problem& p = problem(state.range(0));
    const rsl::TraceOff quiet;
    std::size_t found = 0;
    for (auto _ : state)
        found += rsl::recover_series(p.ctx, p.series, p.lp.P.t, p.lp.L_xB).size();
    if (found == 0) state.SkipWithError("the series gave no candidate");
    label(state, p);
}

// The interpolation stage: the first ten basis vectors and the row count; "dense" is the
// comparison with eliminating the whole matrix.
void BM_interpolation(benchmark::State& state, rsl::Interpolation how) {
    const Problem& p = problem(state.range(0));
    const rsl::TraceOff quiet;
    rsl::force_interpolation(how);
    for (auto _ : state) benchmark::DoNotOptimize(rsl::interpolate(p.lp));
    rsl::force_interpolation(rsl::Interpolation::structured);
    label(state, p);
}

// The whole native decode of words of the code (16 words in turn), trace included.
void BM_wu_decode(benchmark::State& state, rsl::Interpolation how) {
    rsl_bench::enter_scratch_directory();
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
