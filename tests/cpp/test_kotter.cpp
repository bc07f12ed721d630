// Structured interpolation against the dense elimination it replaces: the same canonical
// nullspace basis, to the byte, on decoder problems and on small random problems, and the same
// decodes and trace; the single solution the complete decoder takes, a solution of the same
// system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "decoder/decoder.hpp"
#include "decoder/list_stages.hpp"
#include "gf/fold.hpp"
#include "gf/gf.hpp"
#include "interp/kotter.hpp"
#include "per_isa.hpp"
#include "poly/classical.hpp"
#include "rs_words.hpp"
#include "scratch_dir.hpp"

using namespace rsl;

namespace {

struct Problem {
    Points pts;
    int32_t m, Ly, LQ, w;
};

// The full basis both ways (no limit), with the row count the trace reports; its dimension.
// Every support monomial_list makes has the weighted shape: no fallback to the dense path.
std::size_t expect_same_basis(const Problem& p) {
    const MonomialList mon = monomial_list(p.Ly, p.LQ, p.w);
    force_interpolation(Interpolation::dense);
    const Interpolated D = interpolation_nullspace(p.pts.xs, p.pts.ys, p.pts.at_infinity, p.m,
                                                   mon, p.Ly, p.LQ, p.w, SIZE_MAX);
    force_interpolation(Interpolation::structured);
    const Interpolated S = interpolation_nullspace(p.pts.xs, p.pts.ys, p.pts.at_infinity, p.m,
                                                   mon, p.Ly, p.LQ, p.w, SIZE_MAX);
    EXPECT_TRUE(S.structured);
    EXPECT_EQ(S.rows, D.rows);
    EXPECT_EQ(S.basis.dim, D.basis.dim);
    EXPECT_EQ(S.basis.Ns, D.basis.Ns);
    // The one solution the complete decoder takes instead of the basis: non-zero exactly when
    // the nullspace is, and annihilated by every row of the matrix.
    const std::vector<int32_t> v =
        some_interpolant(p.pts.xs, p.pts.ys, p.pts.at_infinity, p.m, mon, p.Ly, p.LQ, p.w);
    EXPECT_EQ(v.empty(), D.basis.dim == 0);
    if (!v.empty()) {
        EXPECT_TRUE(std::any_of(v.begin(), v.end(), [](int32_t c) { return c != 0; }));
        const ByteMatrix M =
            build_interp_bytes(p.pts.xs, p.pts.ys, p.pts.at_infinity, p.m, mon, p.Ly);
        EXPECT_EQ(v.size(), M.cols);
        for (std::size_t r = 0; r < M.rows && v.size() == M.cols; ++r) {
            uint8_t dot = 0;
            for (std::size_t c = 0; c < M.cols; ++c)
                dot ^= gf_mul(M.a[r * M.cols + c], static_cast<uint8_t>(v[c]));
            EXPECT_EQ(dot, 0) << "row " << r;
        }
    }
    return S.basis.dim;
}

// The list path's problem for one noisy word, as the decoder makes it: its parameters (the
// second set when the first is not ok) and its points.
std::optional<Problem> decoder_problem(const Poly& received, int n, int k) {
    const TraceOff quiet;
    const DecodeContext ctx = decode_context(n, k, received, rs_syndromes(n, k, received), -1);
    const std::optional<ListProblem> lp = list_problem(ctx);
    if (!lp) return std::nullopt;
    return Problem{lp->points, lp->P.m, lp->P.Ly, lp->P.LQ, lp->P.w};
}

struct Code {
    int n, k, errors, words;
};

// Many codes and error counts, both parameter sets, a point at infinity, a zero point and a
// repeated one, and nullspaces from one vector to hundreds. The dense side takes a second on
// the largest problems, so those get few words.
TEST(StructuredInterpolation, SameBasisAsDenseOnDecoderProblems) {
    const Code codes[] = {{15, 5, 6, 8},     {31, 11, 12, 4}, {31, 15, 9, 4},  {63, 31, 18, 3},
                          {71, 30, 25, 1},   {40, 10, 20, 2}, {199, 130, 38, 1}, {31, 5, 20, 1},
                          {15, 3, 9, 4},     {255, 200, 30, 1}, {10, 2, 7, 4}};
    std::size_t dim_min = SIZE_MAX, dim_max = 0, problems = 0;
    for (const Code& c : codes) {
        for (const auto& word :
             rsl_bench::noisy_words(c.n, c.k, c.errors, c.words, uint32_t(c.n + c.k))) {
            const auto p = decoder_problem(word.received, c.n, c.k);
            ASSERT_TRUE(p);
            SCOPED_TRACE(testing::Message() << "(" << c.n << ", " << c.k << ")/" << c.errors);
            const std::size_t dim = expect_same_basis(*p);
            dim_min = std::min(dim_min, dim);
            dim_max = std::max(dim_max, dim);
            ++problems;
            // The same points with one at infinity, one with y = 0 and one repeated.
            Problem q = *p;
            q.pts.at_infinity[0] = true;
            q.pts.ys[1] = 0;
            q.pts.xs[2] = q.pts.xs[3], q.pts.ys[2] = q.pts.ys[3];
            expect_same_basis(q);
        }
    }
    EXPECT_EQ(problems, 33u);
    EXPECT_LE(dim_min, 2u);
    EXPECT_GE(dim_max, 100u);
}

// Small random problems: points anywhere (x or y zero, at infinity, repeated), m, Ly, LQ and w
// small and w of either sign, down to no points, m = 0 and an empty support.
TEST(StructuredInterpolation, SameBasisAsDenseOnRandomProblems) {
    std::mt19937 rng(2024);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::size_t dims[4] = {};  // empty, 1, 2..9, 10 and more
    for (int trial = 0; trial < 3000; ++trial) {
        Problem p{{}, draw(0, 4), draw(-1, 5), draw(-3, 14), draw(-3, 4)};
        const int P = draw(0, 9);
        for (int i = 0; i < P; ++i) {
            const bool repeat = i > 0 && draw(0, 5) == 0;
            p.pts.xs.push_back(repeat ? p.pts.xs.back() : draw(0, 7) == 0 ? 0 : draw(1, 255));
            p.pts.ys.push_back(repeat ? p.pts.ys.back() : draw(0, 5) == 0 ? 0 : draw(1, 255));
            p.pts.at_infinity.push_back(repeat ? bool(p.pts.at_infinity.back()) : draw(0, 5) == 0);
        }
        SCOPED_TRACE(trial);
        const std::size_t dim = expect_same_basis(p);
        ++dims[dim == 0 ? 0 : dim == 1 ? 1 : dim < 10 ? 2 : 3];
        if (HasFailure()) break;
    }
    for (const std::size_t d : dims) EXPECT_GT(d, 50u);
}

}  // namespace

namespace {

// The only supports the structured method leaves to the dense path: far more powers of y than
// any decoder uses, a multiplicity beyond its Taylor folds, and a list not of the weighted
// shape. The answer is the dense one all the same.
TEST(StructuredInterpolation, FallsBackOnlyOutsideItsShape) {
    const Poly xs{3, 5, 7}, ys{9, 0, 11};
    const std::vector<bool> inf{false, false, true};
    struct Case {
        int32_t m, Ly, LQ, w;
        MonomialList mon;
    };
    const Case cases[] = {
        {2, 70000, 3, 100, monomial_list(70000, 3, 100)},
        {129, 1, 2, 1, monomial_list(1, 2, 1)},
        {2, 1, 4, 1, {{0, 0}, {2, 0}, {1, 0}, {0, 1}}},  // out of order
    };
    for (const Case& c : cases) {
        const auto solve = [&] {
            return interpolation_nullspace(xs, ys, inf, c.m, c.mon, c.Ly, c.LQ, c.w, 10);
        };
        force_interpolation(Interpolation::structured);
        const Interpolated S = solve();
        force_interpolation(Interpolation::dense);
        const Interpolated D = solve();
        force_interpolation(Interpolation::structured);
        EXPECT_FALSE(S.structured) << "m " << c.m << ", Ly " << c.Ly;
        EXPECT_EQ(S.basis.Ns, D.basis.Ns);
        EXPECT_EQ(S.basis.dim, D.basis.dim);
        EXPECT_EQ(S.rows, D.rows);
    }
}

std::string slurp(const char* path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Whole decodes both ways: the same candidates and the same trace, byte for byte, on words
// around and beyond the list radius of several codes.
TEST(StructuredInterpolation, SameDecodesAndTraceAsDense) {
    const ScratchDir scratch;
    const Code codes[] = {{15, 5, 5, 600},  {15, 5, 6, 600},  {15, 5, 7, 300}, {15, 3, 9, 200},
                          {31, 11, 12, 100}, {31, 15, 9, 100}, {10, 2, 7, 600}, {63, 31, 18, 8}};
    std::size_t words = 0, listed = 0;
    for (const Code& c : codes) {
        for (const auto& w : rsl_bench::noisy_words(c.n, c.k, c.errors, c.words, uint32_t(c.k))) {
            std::vector<Poly> got[2];
            std::string trace[2];
            for (int dense = 0; dense < 2; ++dense) {
                force_interpolation(dense ? Interpolation::dense : Interpolation::structured);
                std::filesystem::remove("debug.txt");
                got[dense] = wu_decode(c.n, c.k, w.received, -1);
                trace[dense] = slurp("debug.txt");
            }
            ASSERT_EQ(got[0], got[1]) << "(" << c.n << ", " << c.k << "), word " << words;
            ASSERT_EQ(trace[0], trace[1]) << "(" << c.n << ", " << c.k << "), word " << words;
            listed += trace[0].find("Ns.size()") != std::string::npos;
            ++words;
        }
    }
    force_interpolation(Interpolation::structured);
    EXPECT_GT(listed, words / 2);  // most words reach the interpolation
}

}  // namespace

namespace {

// Every instruction set's fold against the reference, on lengths around the 32-byte blocks.
TEST_P(PerIsa, Fold32MatchesReference) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255);
    const Fold32 fold = fold32_variants.active();
    for (const std::size_t len : {0, 1, 31, 32, 33, 64, 95, 200}) {
        std::vector<uint8_t> r(len);
        for (auto& v : r) v = uint8_t(byte(rng));
        const uint8_t c = uint8_t(byte(rng));
        uint8_t want[32], got[32];
        fold32_reference(r.data(), len, c, want);
        fold(r.data(), len, c, got);
        EXPECT_TRUE(std::equal(want, want + 32, got)) << "len " << len;
    }
}

}  // namespace
