// The interpolation stage: nullspace on random matrices of the decoder's sizes, and the
// interpolation problems the decoder really builds (n = 15 worked example; n = 31, k = 11 at
// its list radius t = 12).
#include <benchmark/benchmark.h>

#include <random>
#include <stdexcept>

#include "decoder/decoder.hpp"
#include "decoder/list_complete.hpp"
#include "decoder/list_stages.hpp"
#include "decoder/params.hpp"
#include "gf/gf.hpp"
#include "gf/row_axpy.hpp"
#include "interp/interp.hpp"
#include "poly/classical.hpp"
#include "isa_context.hpp"
#include "rs_words.hpp"

namespace {

using rsl::Matrix;
using rsl::Poly;

// R×C with rank r: every row a random combination of r random rows.
Matrix random_matrix(std::size_t R, std::size_t C, std::size_t r, uint32_t seed) {
    // A fixed seed gives the same matrix for the same arguments, so runs can be compared.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Matrix basis(r, std::vector<int32_t>(C));
    for (auto& row : basis)
        for (auto& x : row) x = byte(rng);
    // With r = R the basis already has R rows, so it serves as the matrix without any combining.
    // Its rows are random, so full rank is overwhelmingly likely rather than enforced.
    if (r == std::min(R, C) && R <= C) return Matrix(basis.begin(), basis.begin() + R);
    Matrix A(R, std::vector<int32_t>(C, 0));
    std::vector<uint8_t> acc(C);
    for (auto& row : A) {
        std::fill(acc.begin(), acc.end(), 0);
        for (const auto& b : basis) {
            const auto f = uint8_t(byte(rng));
            // Adds f times the basis row. Addition in a field of characteristic 2 is XOR, so the
            // sum stays within a byte and is widened to int32_t only when the row is stored.
            for (std::size_t c = 0; c < C; ++c) acc[c] ^= rsl::gf_mul(f, uint8_t(b[c]));
        }
        for (std::size_t c = 0; c < C; ++c) row[c] = acc[c];
    }
    return A;
}

// Args: R, C, rank deficiency (0: full rank).
void BM_nullspace(benchmark::State& state) {
    const auto R = std::size_t(state.range(0)), C = std::size_t(state.range(1));
    // The defect is taken off the largest possible rank: 90 × 116 with defect 20 gives r = 90 − 20
    // = 70. It must not exceed min(R, C), or the unsigned subtraction wraps.
    const auto r = std::min(R, C) - std::size_t(state.range(2));
    const Matrix A = random_matrix(R, C, r, 7);
    std::size_t nvec = 0;
    for (auto _ : state) {
        auto Ns = rsl::nullspace(A);
        nvec = Ns.size();
        benchmark::DoNotOptimize(Ns);
    }
    // By rank and nullity a basis has C − rank vectors, which makes this a quick check on the
    // result: 26 for 90 × 116 at full rank, 46 with defect 20.
    state.counters["vectors"] = double(nvec);
}
BENCHMARK(BM_nullspace)
    ->ArgNames({"R", "C", "defect"})
    ->Args({90, 116, 0})
    ->Args({90, 116, 20})
    ->Args({310, 312, 0})
    ->Args({310, 312, 40})
    ->Args({1000, 1000, 0})
    ->Args({1000, 1000, 100})
    ->Args({2000, 2000, 0})
    ->Args({2000, 2000, 200})
    ->Unit(benchmark::kMicrosecond);

void BM_row_axpy(benchmark::State& state) {
    const auto len = std::size_t(state.range(1));
    std::vector<uint8_t> dst(len, 3), src(len);
    for (std::size_t k = 0; k < len; ++k) src[k] = uint8_t(k * 7 + 1);
    // Selected once before the loop, so both variants are timed through the same kind of indirect
    // call.
    const auto fn = state.range(0) ? rsl::row_axpy : rsl::row_axpy_reference;
    for (auto _ : state) {
        fn(dst.data(), src.data(), 29, len);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(len));
}
BENCHMARK(BM_row_axpy)->ArgNames({"fast", "len"})->ArgsProduct({{0, 1}, {116, 1000, 2000}});

// ---- the decoder's interpolation problems -------------------------------------------------

int32_t eval(const Poly& p, uint8_t x) {
    uint8_t v = 0;
    // Horner's rule from the highest coefficient down, with XOR as addition. An empty polynomial
    // evaluates to 0.
    for (auto c = p.rbegin(); c != p.rend(); ++c) v = rsl::gf_mul(v, x) ^ uint8_t(*c);
    return v;
}

// Berlekamp–Massey on the syndromes, returning (Λ, B) with B in the state the decoder uses.
std::pair<Poly, Poly> locator_pair(const Poly& S) {
    // C is the current locator and B the earlier one used to correct it, L is the register length
    // and b the discrepancy from the last length change. b starts at 1 and is only ever replaced
    // by a nonzero d, so it can be inverted.
    Poly C{1}, B{1};
    int32_t L = 0;
    uint8_t b = 1;
    for (int32_t i = 0; i < int32_t(S.size()); ++i) {
        uint8_t d = uint8_t(S[i]);
        // L never exceeds i at this point, so S[i - j] stays in range. The second bound is needed
        // because trimming can leave C with fewer than L + 1 coefficients.
        for (int32_t j = 1; j <= L && j < int32_t(C.size()); ++j)
            d ^= rsl::gf_mul(uint8_t(C[j]), uint8_t(S[i - j]));
        // The old C must be saved before the update, since it becomes B if the length changes.
        const Poly T = C;
        Poly xB(B.size() + 1, 0);
        std::copy(B.begin(), B.end(), xB.begin() + 1);
        // C already predicts this syndrome and stays as it is, but B still gains a factor x. That
        // shift on each step replaces a separate counter of steps since the last length change.
        if (d == 0) {
            B = xB;
            continue;
        }
        const uint8_t c = rsl::gf_mul(d, rsl::gf_inv(b));
        C.resize(std::max(C.size(), xB.size()), 0);
        for (std::size_t k = 0; k < xB.size(); ++k) C[k] ^= rsl::gf_mul(c, uint8_t(xB[k]));
        C = rsl::poly_trim(C);
        // The length grows only if 2L ≤ i. A nonzero first syndrome, for example, gives i = 0, L =
        // 0, so L becomes 0 + 1 − 0 = 1 and B becomes the old C, here 1. B is left unshifted,
        // because the next step multiplies it by x first.
        if (2 * L <= i) {
            B = T, L = i + 1 - L, b = d;
        } else {
            B = xB;
        }
    }
    return {rsl::poly_trim(C), rsl::poly_trim(B)};
}

// xs, ys and inf run in parallel, one entry per position. Where inf is set, the entry in ys is a
// mere placeholder 0.
struct Problem {
    Poly xs, ys;
    std::vector<bool> inf;
    int32_t m, Ly;
    rsl::MonomialList mon;
};

// One point per position p: x = α^(−p), y = Λ(x) / (x·B(x)), or y = ∞ where x·B(x) = 0.
Problem make_problem(int n, int k, const Poly& Lam, const Poly& B) {
    const auto P = rsl::wu_params(n, k, rsl::poly_deg(Lam), rsl::poly_deg(B));
    if (!P.ok) throw std::runtime_error("no parameters");
    Problem pr{{}, {}, {}, P.m, P.Ly, rsl::monomial_list(P.Ly, P.LQ, P.w)};
    for (int p = 0; p < n; ++p) {
        const uint8_t x = rsl::gf_inv_pow[p];
        // The factor x is applied here because locator_pair returns B without it. Since x is a
        // power of α and so nonzero, d is 0 exactly when B(x) is, and the inverse below is then
        // skipped.
        const uint8_t d = rsl::gf_mul(x, uint8_t(eval(B, x)));
        const auto lam = uint8_t(eval(Lam, x));
        pr.xs.push_back(x);
        pr.inf.push_back(d == 0);
        pr.ys.push_back(d == 0 ? 0 : rsl::gf_mul(lam, rsl::gf_inv(d)));
    }
    return pr;
}

Problem problem(int which) {
    // Only 15 selects the stored pair; any other argument yields the n = 31 problem.
    if (which == 15) {
        return make_problem(15, 5, {1, 51, 58, 136, 235, 38}, {0, 1, 200, 171, 13, 206});
    }
    // n = 31, k = 11: the zero codeword with 12 errors, one beyond the classical radius.
    Poly word(31, 0);
    std::mt19937 rng(12);
    // Adding 1 to a remainder below 255 keeps each value in 1 to 255, so all 12 positions really
    // are in error. On the zero codeword the received word is the error pattern itself.
    for (int p : {0, 2, 5, 7, 9, 12, 15, 18, 21, 24, 27, 30}) word[p] = 1 + int(rng() % 255);
    Poly S(20);
    // The n − k = 20 syndromes are the word's values at α^0 to α^19.
    for (int i = 0; i < 20; ++i) S[i] = eval(word, rsl::gf_pow[i]);
    const auto [Lam, B] = locator_pair(S);
    return make_problem(31, 11, Lam, B);
}

// M is the matrix from the last iteration. BM_interpolate has removed its zero rows by then, so
// its row count can be lower than that of BM_build_interp for the same n.
void report(benchmark::State& state, const Problem& pr, const Matrix& M) {
    state.counters["m"] = pr.m;
    state.counters["rows"] = double(M.size());
    state.counters["nu"] = double(pr.mon.size());
}

void BM_build_interp(benchmark::State& state) {
    const Problem pr = problem(int(state.range(0)));
    Matrix M;
    for (auto _ : state) {
        M = rsl::build_interp(pr.xs, pr.ys, pr.inf, pr.m, pr.mon, pr.Ly);
        benchmark::DoNotOptimize(M);
    }
    report(state, pr, M);
}
BENCHMARK(BM_build_interp)->ArgName("n")->Arg(15)->Arg(31)->Unit(benchmark::kMicrosecond);

// The decoder's whole linear-algebra step: matrix, zero rows dropped, nullspace.
void BM_interpolate(benchmark::State& state) {
    const Problem pr = problem(int(state.range(0)));
    Matrix M;
    std::size_t nvec = 0;
    for (auto _ : state) {
        // The matrix is rebuilt on every pass because the filtering below changes it in place.
        // Build, filter and nullspace all fall within the timing.
        M = rsl::build_interp(pr.xs, pr.ys, pr.inf, pr.m, pr.mon, pr.Ly);
        std::erase_if(M, [](const auto& row) {
            return std::all_of(row.begin(), row.end(), [](int32_t v) { return v == 0; });
        });
        const auto Ns = rsl::nullspace(M);
        nvec = Ns.size();
        benchmark::DoNotOptimize(Ns);
    }
    report(state, pr, M);
    state.counters["vectors"] = double(nvec);
}
BENCHMARK(BM_interpolate)->ArgName("n")->Arg(15)->Arg(31)->Unit(benchmark::kMicrosecond);


// ---- the complete list decoder beside wu_decode's list path, long codes -------------------

struct Long {
    // r is both the number of errors planted in each word and the radius handed to the decoders.
    int n, k, r;
};
// Each entry lies beyond the classical radius: (255, 191) corrects 32 errors and gets 33, (255,
// 127) corrects 64 and gets 72 or 68. The benchmarks address entries by index through
// DenseRange(0, 4), so those ranges must follow any change in length.
constexpr Long long_codes[] = {{255, 191, 33}, {255, 127, 72}, {255, 64, 120}, {255, 127, 68},
                                {255, 64, 100}};

// 12 words with exactly r errors each, as bytes.
const std::vector<std::vector<uint8_t>>& long_words(int64_t i) {
    // The first call builds the words for all the codes. Because r enters the seed, the two (255,
    // 127) entries use different ones, 255072 and 255068.
    static const auto all = [] {
        std::vector<std::vector<std::vector<uint8_t>>> v;
        for (const Long& c : long_codes) {
            auto& ws = v.emplace_back();
            const auto seed = uint32_t(c.n * 1000 + c.r);
            for (const auto& w : rsl_bench::noisy_words(c.n, c.k, c.r, 12, seed))
                ws.emplace_back(w.received.begin(), w.received.end());
        }
        return v;
    }();
    return all[std::size_t(i)];
}

void BM_complete(benchmark::State& state) {
    const Long& c = long_codes[state.range(0)];
    // Constructed once outside the loop, so the figure is the cost per word without the decoder's
    // setup.
    const rsl::CompleteListDecoder D(c.n, c.k, c.r);
    const auto& ws = long_words(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(D.decode(ws[i++ % ws.size()].data()));
}
BENCHMARK(BM_complete)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The complete decoder's interpolation stage alone (Kötter's iteration and the canonical
// basis) on the same words, its parameters and points as the decoder makes them: with
// BM_complete, what the rest of a word costs.
void BM_complete_interpolation(benchmark::State& state) {
    const Long& c = long_codes[state.range(0)];
    const rsl::CompleteListDecoder D(c.n, c.k, c.r);
    const rsl::TraceOff quiet;
    struct Problem {
        rsl::Points pts;
        rsl::WuParams P;
        rsl::MonomialList mon;
    };
    std::vector<Problem> problems;
    for (const auto& w : long_words(state.range(0))) {
        const rsl::Poly word(w.begin(), w.end());
        const rsl::DecodeContext ctx =
            rsl::decode_context(c.n, c.k, word, rsl::rs_syndromes(c.n, c.k, word), c.r);
        const rsl::BasisDegrees d = rsl::basis_degrees(ctx);
        // Words with either degree above r are left out, so fewer than 12 problems may rotate
        // below. This check comes before the parameters are looked up and dereferenced.
        if (d.d_Lam > c.r || d.d_xB > c.r) continue;
        const rsl::WuParams& P = *D.params(d.d_Lam);
        problems.push_back(
            {rsl::interpolation_points(ctx), P, rsl::monomial_list(P.Ly, P.LQ, P.w)});
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const Problem& p = problems[i++ % problems.size()];
        benchmark::DoNotOptimize(rsl::interpolation_nullspace(
            p.pts.xs, p.pts.ys, p.pts.at_infinity, p.P.m, p.mon, p.P.Ly, p.P.LQ, p.P.w, 10));
    }
}
BENCHMARK(BM_complete_interpolation)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_wu_list(benchmark::State& state) {
    const Long& c = long_codes[state.range(0)];
    const auto& ws = long_words(state.range(0));
    const rsl::TraceOff quiet;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& w = ws[i++ % ws.size()];
        // Uses the same words and radius as BM_complete at the same index, so the two can be
        // compared entry by entry. Widening the bytes to a Poly is part of the timing here.
        benchmark::DoNotOptimize(rsl::wu_decode(c.n, c.k, rsl::Poly(w.begin(), w.end()), c.r));
    }
}
BENCHMARK(BM_wu_list)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
