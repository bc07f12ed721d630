// The nullspace and the interpolation matrix side by side with their anchors: our kernels on
// each instruction set the CPU has, the straightforward log/antilog versions, and M4RIE's
// mzed_echelonize (the dense GF(2^e) echelon library, field 0x11d) on the same matrices.
//
// Names, read by the comparison table: nullspace/<impl>/<R>x<C>/<full|deficient> with impl in
// {ours, reference, m4rie} (ours = the CPU's best; ours_scalar, ours_avx2 the other variants),
// and build_interp/<impl>/71_30 with impl in {ours, reference} (ours: the byte form the decoder
// uses); wu_decode_whole/<impl>/71_30 with impl in {ours, ours_avx2, ours_scalar, m4rie}: a
// whole wu_decode(71, 30, word, 25) of a word with 25 errors, trace included, with the CPU's
// best kernels or a lesser instruction set forced, beside M4RIE echelonizing that decode's
// dense interpolation matrix (build_interp's, for the same word and parameters) alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "common/cpu.hpp"
#include "decoder/decoder.hpp"
#include "decoder/list_stages.hpp"
#include "gf/gf.hpp"
#include "gf/row_axpy.hpp"
#include "interp/interp.hpp"
#include "poly/classical.hpp"
#include "isa_context.hpp"
#include "rs_words.hpp"

#if defined(RSL_HAVE_M4RIE)
#include <m4rie/m4rie.h>
#endif

namespace {

using rsl::Isa;
using rsl::Matrix;

// R×C of rank r: r random rows, then R − r rows that are each a combination of 16 of them,
// the rows shuffled so the dependent ones are spread through the matrix.
Matrix random_matrix(std::size_t R, std::size_t C, std::size_t r) {
    std::mt19937 rng(uint32_t(R * 7919 + C * 31 + r));
    std::vector<std::vector<uint8_t>> rows(R, std::vector<uint8_t>(C, 0));
    for (std::size_t i = 0; i < r; ++i)
        for (auto& x : rows[i]) x = uint8_t(rng());
    for (std::size_t i = r; i < R; ++i)
        for (int t = 0; t < 16 && r > 0; ++t)
            rsl::row_axpy(rows[i].data(), rows[rng() % r].data(), uint8_t(rng()), C);
    std::shuffle(rows.begin(), rows.end(), rng);
    Matrix A(R);
    for (std::size_t i = 0; i < R; ++i) A[i].assign(rows[i].begin(), rows[i].end());
    return A;
}

struct Shape {
    std::size_t R, C;
    bool full;
    std::size_t rank() const {
        const std::size_t n = std::min(R, C);
        return full ? n : n - std::max<std::size_t>(1, n / 200);  // 2000 × 2000: rank 1990
    }
    std::string name() const {
        return std::to_string(R) + "x" + std::to_string(C) + (full ? "/full" : "/deficient");
    }
};
constexpr std::size_t sizes[][2] = {{90, 116}, {310, 312}, {1000, 1000}, {2000, 2000}};

void ours(benchmark::State& state, Shape s, Isa isa) {
    if (isa > rsl::cpu_isa()) return state.SkipWithError("this CPU lacks the instruction set");
    const Matrix A = random_matrix(s.R, s.C, s.rank());
    rsl::force_isa(isa);
    for (auto _ : state) benchmark::DoNotOptimize(rsl::nullspace(A));
    rsl::force_isa(rsl::cpu_isa());
    state.counters["vectors"] = double(s.C - s.rank());
}

void reference(benchmark::State& state, Shape s) {
    const Matrix A = random_matrix(s.R, s.C, s.rank());
    for (auto _ : state) benchmark::DoNotOptimize(rsl::nullspace_reference(A));
}

#if defined(RSL_HAVE_M4RIE)
struct Field {
    gf2e* ff = gf2e_init(0x11d);  // x^8 + x^4 + x^3 + x^2 + 1, bit i = coefficient of x^i
    ~Field() { gf2e_free(ff); }
};
const gf2e* field() {
    static const Field f;
    return f.ff;
}

mzed_t* to_mzed(const Matrix& A) {
    mzed_t* M = mzed_init(field(), rci_t(A.size()), rci_t(A[0].size()));
    for (std::size_t r = 0; r < A.size(); ++r)
        for (std::size_t c = 0; c < A[r].size(); ++c)
            mzed_write_elem(M, rci_t(r), rci_t(c), word(A[r][c]));
    return M;
}

// Our basis read off M4RIE's reduced row echelon form; it must equal ours.
bool m4rie_agrees(const Matrix& A) {
    mzed_t* M = to_mzed(A);
    const rci_t rank = mzed_echelonize(M, 1);
    const std::size_t C = A[0].size();
    std::vector<std::size_t> pivots;
    for (rci_t r = 0; r < rank; ++r) {
        std::size_t c = 0;
        while (mzed_read_elem(M, r, rci_t(c)) == 0) ++c;
        pivots.push_back(c);
    }
    Matrix basis;
    for (std::size_t f = 0; f < C; ++f) {
        if (std::find(pivots.begin(), pivots.end(), f) != pivots.end()) continue;
        std::vector<int32_t> v(C, 0);
        v[f] = 1;
        for (std::size_t k = 0; k < pivots.size(); ++k)
            v[pivots[k]] = int32_t(mzed_read_elem(M, rci_t(k), rci_t(f)));
        basis.push_back(v);
    }
    mzed_free(M);
    return basis == rsl::nullspace(A);
}

// M4RIE's echelon of a fresh copy of M0 on each iteration, the copy untimed; frees M0.
void echelonize_timed(benchmark::State& state, mzed_t* M0) {
    mzed_t* M = mzed_copy(nullptr, M0);
    for (auto _ : state) {
        state.PauseTiming();
        mzed_copy(M, M0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(mzed_echelonize(M, 1));
    }
    mzed_free(M);
    mzed_free(M0);
}

void m4rie(benchmark::State& state, Shape s) {
    const Matrix A = random_matrix(s.R, s.C, s.rank());
    if (!m4rie_agrees(random_matrix(40, 50, 30)))
        return state.SkipWithError("M4RIE's echelon form differs from ours on 40x50");
    mzed_t* M0 = to_mzed(A);
    echelonize_timed(state, M0);
}
#else
void m4rie(benchmark::State& state, Shape) {
    state.SkipWithError("M4RIE not installed (libm4rie-dev, libm4ri-dev): no peer to compare");
}
#endif

// ---- the interpolation matrix of a (71, 30) word with 25 errors ---------------------------

struct Interp {
    rsl::Points points;
    rsl::WuParams P{};
    rsl::MonomialList monomials;
};

rsl::Poly word_71_30() {
    const int n = 71, k = 30, errors = 25;
    return rsl_bench::noisy_words(n, k, errors, 1, uint32_t(n * 1000 + k), rsl_bench::Draw::modulo)
        .front()
        .received;
}

// The problem of wu_decode(71, 30, word, t_target) for that word.
Interp interp_71_30(int32_t t_target = -1) {
    const int n = 71, k = 30;
    const rsl::Poly word = word_71_30();
    const rsl::TraceOff quiet;
    const rsl::DecodeContext ctx =
        rsl::decode_context(n, k, word, rsl::rs_syndromes(n, k, word), t_target);
    rsl::ListProblem lp = rsl::list_problem(ctx).value();
    return {std::move(lp.points), lp.P, std::move(lp.monomials)};
}

// Ours is the byte form the decoder builds and eliminates; the reference builds rows of int32.
std::size_t nonzero(const rsl::ByteMatrix& M) {
    return std::size_t(std::count_if(M.a.begin(), M.a.end(), [](uint8_t v) { return v; }));
}

void interp_ours(benchmark::State& state) {
    const Interp I = interp_71_30();
    const auto& p = I.points;
    rsl::ByteMatrix M;
    for (auto _ : state) {
        M = rsl::build_interp_bytes(p.xs, p.ys, p.at_infinity, I.P.m, I.monomials, I.P.Ly);
        benchmark::DoNotOptimize(M.a.data());
    }
    state.SetLabel(std::to_string(M.rows) + " x " + std::to_string(M.cols));
    state.counters["nonzero"] = double(nonzero(M));
}
BENCHMARK(interp_ours)->Name("build_interp/ours/71_30")->Unit(benchmark::kMicrosecond);

void interp_reference(benchmark::State& state) {
    const Interp I = interp_71_30();
    const auto& p = I.points;
    Matrix M;
    for (auto _ : state) {
        M = rsl::build_interp_reference(p.xs, p.ys, p.at_infinity, I.P.m, I.monomials, I.P.Ly);
        benchmark::DoNotOptimize(M);
    }
    state.SetLabel(std::to_string(M.size()) + " x " + std::to_string(I.monomials.size()));
    state.counters["nonzero"] = double(nonzero(rsl::to_bytes(M)));
}
BENCHMARK(interp_reference)
    ->Name("build_interp/reference/71_30")
    ->Unit(benchmark::kMicrosecond);

// What the byte form pays before computing an entry: its R·C zeroed bytes.
void interp_floor(benchmark::State& state) {
    const Interp I = interp_71_30();
    const auto& p = I.points;
    const std::size_t entries =
        rsl::build_interp_bytes(p.xs, p.ys, p.at_infinity, I.P.m, I.monomials, I.P.Ly).a.size();
    std::vector<uint8_t> a;
    for (auto _ : state) {
        a = std::vector<uint8_t>(entries, 0);
        benchmark::DoNotOptimize(a.data());
    }
}
BENCHMARK(interp_floor)
    ->Name("build_interp/zero_bytes/71_30")
    ->Unit(benchmark::kMicrosecond);

// ---- the whole decode of that word against M4RIE on its interpolation matrix -----------------

void decode_ours(benchmark::State& state, Isa isa) {
    rsl_bench::enter_scratch_directory();
    const rsl::Poly word = word_71_30();
    std::size_t found = 0;
    rsl::force_isa(isa);
    for (auto _ : state) found = rsl::wu_decode(71, 30, word, 25).size();
    rsl::force_isa(rsl::cpu_isa());
    state.counters["candidates"] = double(found);
}

#if defined(RSL_HAVE_M4RIE)
void decode_m4rie(benchmark::State& state) {
    const Interp I = interp_71_30(25);
    const auto& p = I.points;
    const rsl::ByteMatrix B =
        rsl::build_interp_bytes(p.xs, p.ys, p.at_infinity, I.P.m, I.monomials, I.P.Ly);
    mzed_t* M0 = mzed_init(field(), rci_t(B.rows), rci_t(B.cols));
    for (std::size_t r = 0; r < B.rows; ++r)
        for (std::size_t c = 0; c < B.cols; ++c)
            mzed_write_elem(M0, rci_t(r), rci_t(c), word(B.a[r * B.cols + c]));
    echelonize_timed(state, M0);
    state.SetLabel(std::to_string(B.rows) + " x " + std::to_string(B.cols));
}
#else
void decode_m4rie(benchmark::State& state) {
    state.SkipWithError("M4RIE not installed (libm4rie-dev, libm4ri-dev): no peer to compare");
}
#endif
BENCHMARK(decode_m4rie)->Name("wu_decode_whole/m4rie/71_30")->Unit(benchmark::kMicrosecond);

const int registered = [] {
    const std::pair<const char*, Isa> variants[] = {
        {"ours", rsl::cpu_isa()}, {"ours_avx2", Isa::avx2}, {"ours_scalar", Isa::scalar}};
    // The whole decode with each instruction set below the CPU's best as well, M4RIE's figure
    // the same for all.
    for (const auto& [impl, isa] : variants) {
        if (impl != std::string("ours") && isa >= rsl::cpu_isa()) continue;
        benchmark::RegisterBenchmark(("wu_decode_whole/" + std::string(impl) + "/71_30").c_str(),
                                     decode_ours, isa)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const auto& [R, C] : sizes)
        for (bool full : {true, false}) {
            const Shape s{R, C, full};
            for (const auto& [impl, isa] : variants) {
                if (impl != std::string("ours") && isa == rsl::cpu_isa()) continue;
                const std::string name = "nullspace/" + std::string(impl) + "/" + s.name();
                benchmark::RegisterBenchmark(name.c_str(), ours, s, isa)
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark(("nullspace/reference/" + s.name()).c_str(), reference, s)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("nullspace/m4rie/" + s.name()).c_str(), m4rie, s)
                ->Unit(benchmark::kMillisecond);
        }
    return 0;
}();

}  // namespace
