// The complete list path's own stages: rational reconstruction, every series root, the basis
// degrees, the parameters that guarantee a radius, and the decoder at its boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <random>
#include <stdexcept>

#include "decoder/list_complete.hpp"
#include "decoder/list_stages.hpp"
#include "gf/gf.hpp"
#include "interp/interp.hpp"
#include "poly/classical.hpp"
#include "poly/encode.hpp"
#include "roots/roots.hpp"
#include "scratch_dir.hpp"

using namespace rsl;

namespace {

Poly random_poly(std::mt19937& rng, int32_t deg) {
    std::uniform_int_distribution<int> byte(0, 255);
    Poly p(static_cast<std::size_t>(deg) + 1);
    for (auto& c : p) c = byte(rng);
    return poly_trim(p);
}

// Q(x, y) = Π (y + f_i(x)).
BiPoly product_of_roots(const std::vector<Poly>& fs) {
    BiPoly Q{{1}};
    for (const Poly& f : fs) {
        BiPoly next(Q.size() + 1, Poly{0});
        for (std::size_t j = 0; j < Q.size(); ++j) {
            next[j + 1] = poly_add(next[j + 1], Q[j]);
            next[j] = poly_add(next[j], poly_mul(Q[j], f));
        }
        Q = std::move(next);
    }
    return Q;
}

}  // namespace

// Any β/λ within the bounds comes back from a + b + 1 coefficients of its series, as a multiple
// of itself (the same fraction) with λ(0) = 1.
TEST(RationalReconstruction, RecoversEveryFractionWithinTheBounds) {
    std::mt19937 rng(3);
    for (int32_t a = 0; a <= 5; ++a) {
        for (int32_t b = 0; b <= 5; ++b) {
            for (int trial = 0; trial < 20; ++trial) {
                Poly lambda = random_poly(rng, a);
                lambda[0] = 1;
                const Poly beta = random_poly(rng, b);
                const int32_t K = a + b + 1;
                const Poly s = poly_mul_trunc(beta, series_inverse(lambda, K), K);
                Poly padded = s;
                padded.resize(static_cast<std::size_t>(K), 0);  // trailing zeros count for K
                const auto pair = rational_reconstruction(padded, a, b);
                ASSERT_TRUE(pair) << "a=" << a << " b=" << b;
                EXPECT_EQ(pair->lambda[0], 1);
                EXPECT_LE(poly_deg(pair->lambda), a);
                EXPECT_LE(poly_deg(pair->beta), b);
                EXPECT_EQ(poly_mul(pair->lambda, beta), poly_mul(lambda, pair->beta));
            }
        }
    }
}

TEST(RationalReconstruction, RefusesWhatNoFractionWithinTheBoundsGives) {
    EXPECT_FALSE(rational_reconstruction({0, 0, 3}, 1, 1));   // x²·3: λ would need λ(0) = 0
    EXPECT_FALSE(rational_reconstruction({1, 2, 4}, -1, 1));  // negative bounds
    const auto zero = rational_reconstruction({0, 0, 0}, 1, 1);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->lambda, Poly{1});
    EXPECT_EQ(zero->beta, Poly{0});
}

// A double root and a factor x: Hensel lifting misses the double root, the search on Q itself
// would try all 256 elements first; all_series_roots finds both roots and nothing else.
TEST(AllSeriesRoots, FindsRepeatedRootsOfQDividedByItsPowerOfX) {
    const BiPoly P = product_of_roots({{1, 2}, {1, 2}, {7, 0, 5}});
    BiPoly Q;
    for (const Poly& row : P) Q.push_back(poly_mul(row, {0, 0, 1}));  // x²·P
    std::vector<Poly> roots = all_series_roots(Q, 4);
    std::sort(roots.begin(), roots.end());
    EXPECT_EQ(roots, (std::vector<Poly>{{1, 2, 0, 0}, {7, 0, 5, 0}}));
    EXPECT_EQ(hensel_series(P, 4, 64), (std::vector<Poly>{{7, 0, 5, 0}}));
}

// Berlekamp–Massey's pair is a reduced basis: its shifted degrees add up to n − k + 1 for any
// word, and they exceed (deg Λ, deg x·B) on some words, where Wu's bounds fall short.
TEST(BasisDegrees, AddUpToTheSyndromesPlusOne) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const auto& [n, k] : {std::pair{15, 5}, {31, 11}, {71, 30}, {64, 1}}) {
        int beyond_wu = 0;
        for (int trial = 0; trial < 2000; ++trial) {
            Poly word(static_cast<std::size_t>(n));
            for (auto& c : word) c = byte(rng);
            const Poly S = rs_syndromes(n, k, word);
            if (poly_all_zero(S)) continue;
            const DecodeContext ctx = decode_context(n, k, word, S, -1);
            const BasisDegrees d = basis_degrees(ctx);
            EXPECT_EQ(d.d_Lam + d.d_xB, n - k + 1);
            EXPECT_GE(d.d_Lam, ctx.L_Lam);
            EXPECT_GE(d.d_xB, ctx.L_B + 1);
            beyond_wu += d.d_Lam != ctx.L_Lam || d.d_xB != ctx.L_B + 1;
        }
        EXPECT_GT(beyond_wu, 0) << n << "," << k;
    }
}

// Up to complete_radius every split has parameters, and they are what the guarantee needs:
// m·e > LQ + Ly·(e − d_Lam) for every e the interpolation serves, more monomials than
// equations, within the bounds the decoder runs in. One radius further, no split has any.
TEST(CompleteParams, GuaranteeEveryRadiusUpToCompleteRadius) {
    const struct {
        int32_t n, k, radius;
    } codes[] = {{15, 3, 9}, {15, 5, 7}, {31, 11, 13}, {63, 31, 19}, {71, 30, 25},
                 {199, 130, 38}, {255, 223, 17}, {8, 2, 5}, {7, 6, 1}};
    for (const auto& c : codes) {
        SCOPED_TRACE(testing::Message() << c.n << "," << c.k);
        const int32_t N = c.n - c.k;
        EXPECT_EQ(complete_radius(c.n, c.k), c.radius);
        for (int32_t t = N / 2 + 1; t <= c.radius; ++t) {
            for (int32_t d_Lam = N + 1 - t; d_Lam <= t; ++d_Lam) {
                const auto P = complete_params(c.n, c.k, t, d_Lam, N + 1 - d_Lam);
                ASSERT_TRUE(P) << "t=" << t << " d_Lam=" << d_Lam;
                const int64_t equations = int64_t{c.n} * P->m * (P->m + 1) / 2;
                EXPECT_GT(monomial_count(P->Ly, P->LQ, P->w), equations);
                EXPECT_TRUE(complete_fits(c.n, *P));
                EXPECT_EQ(P->w, d_Lam - (N + 1 - d_Lam));
                EXPECT_EQ(P->Ls + 1, 2 * t - N);
                for (int32_t e = std::max(d_Lam, N / 2 + 1); e <= t; ++e)
                    EXPECT_GT(int64_t{P->m} * e, int64_t{P->LQ} + int64_t{P->Ly} * (e - d_Lam));
            }
        }
        for (int32_t d_Lam = N - c.radius; c.radius < N && d_Lam <= c.radius + 1; ++d_Lam)
            for (int32_t m = 1; m <= 40; ++m)
                EXPECT_FALSE(complete_params_at(c.n, c.k, c.radius + 1, d_Lam, N + 1 - d_Lam, m))
                    << "d_Lam=" << d_Lam << " m=" << m;
    }
}

// The parameters are the cheapest the model knows of: none at another multiplicity costs
// less, their LQ is the least that leaves a solution, and a radius's own parameters never
// cost more than a larger radius's (it takes those instead, and P.t says so).
TEST(CompleteParams, AreTheCheapestAndNeverCostMoreThanALargerRadius) {
    for (const auto& [n, k] : {std::pair{255, 127}, {255, 64}, {71, 30}, {31, 11}}) {
        SCOPED_TRACE(testing::Message() << n << "," << k);
        const int32_t N = n - k, R = complete_radius(n, k);
        for (int32_t d_Lam : {(N + 1) / 2, N / 2 + 1, N / 2 + 3}) {
            double larger = std::numeric_limits<double>::infinity();
            for (int32_t t = std::min(R, N / 2 + 40); t >= std::max(d_Lam, N / 2 + 1); --t) {
                const auto P = complete_params_serving(n, k, t, d_Lam, N + 1 - d_Lam);
                if (!P) continue;
                const double cost = complete_cost(n, *P);
                EXPECT_LE(cost, larger) << "t=" << t;
                larger = cost;
                EXPECT_GE(P->t, t);
                const auto own = complete_params(n, k, P->t, d_Lam, N + 1 - d_Lam);
                ASSERT_TRUE(own);
                EXPECT_EQ(own->m, P->m);
                for (int32_t m = 1; m <= 12; ++m) {
                    const auto Q = complete_params_at(n, k, P->t, d_Lam, N + 1 - d_Lam, m);
                    if (Q && complete_fits(n, *Q)) {
                        EXPECT_LE(cost, complete_cost(n, *Q)) << "t=" << t << " m=" << m;
                    }
                }
                const int64_t C = int64_t{n} * P->m * (P->m + 1) / 2;
                EXPECT_LE(monomial_count(P->Ly, P->LQ - 1, P->w), C) << "t=" << t;
            }
        }
    }
}

// The default radius is the largest within the budget, its cost never falls as the radius grows,
// and the long codes reach past what the list path's fixed limits allowed.
TEST(CompleteParams, ListRadiusIsTheLastWithinTheBudget) {
    const struct {
        int32_t n, k, at_least;
    } codes[] = {{255, 191, 34}, {255, 127, 73}, {255, 64, 121}, {15, 5, 7}, {255, 223, 16}};
    for (const auto& c : codes) {
        SCOPED_TRACE(testing::Message() << c.n << "," << c.k);
        const std::vector<double> cost = complete_word_costs(c.n, c.k);
        const int32_t r = complete_list_radius(c.n, c.k);
        EXPECT_GE(r, c.at_least);
        EXPECT_TRUE(std::is_sorted(cost.begin(), cost.end()));
        EXPECT_LE(cost[std::size_t(r)], complete_budget_seconds);
        if (r + 1 < std::ssize(cost)) {
            EXPECT_GT(cost[std::size_t(r) + 1], complete_budget_seconds);
        }
    }
}

// The outcome that leaves Wu's parameter search empty at (71, 30)'s radius 25 (deg Λ = 20,
// deg B = 20) has basis degrees (20, 22) or (21, 21), and parameters for both.
TEST(CompleteParams, CoverTheOutcomesWuFindsNoneFor) {
    EXPECT_FALSE(wu_params(71, 30, 20, 20, 25).ok);
    EXPECT_FALSE(wu_params(71, 30, 21, 19, 25).ok);
    EXPECT_TRUE(complete_params(71, 30, 25, 20, 22));
    EXPECT_TRUE(complete_params(71, 30, 25, 21, 21));
}

TEST(CompleteListDecoder, RefusesCodesAndRadiiItCannotServe) {
    EXPECT_THROW(CompleteListDecoder(15, 15, 1), std::invalid_argument);
    EXPECT_THROW(CompleteListDecoder(256, 10, 1), std::invalid_argument);
    EXPECT_THROW(CompleteListDecoder(15, 5, -1), std::invalid_argument);
    EXPECT_THROW(CompleteListDecoder(15, 5, 8), std::invalid_argument);
    EXPECT_NO_THROW(CompleteListDecoder(15, 5, 7));
    // Within complete_radius, but past what the decoder takes: refused by its cost (m = 128,
    // about half an hour a word).
    try {
        CompleteListDecoder(255, 64, 128);
        ADD_FAILURE() << "radius 128 of (255, 64) was accepted";
    } catch (const std::length_error& e) {
        EXPECT_NE(std::string(e.what()).find("radius 128 for n=255, k=64"), std::string::npos)
            << e.what();
    }
}

// A word e <= N/2 from a codeword has Λ vanishing at e positions, points with y = 0 whose
// equations on each row of Q repeat one another: parameters sized for n·m(m + 1)/2 independent
// equations left the system a kernel of hundreds ((255, 127) at 74 with 56 errors: 702), which
// the canonical basis paid for at several times the balanced word's cost. The decoder takes
// parameters for those zeros instead: a kernel of a few vectors, and no more monomials than the
// other words' parameters.
TEST(CompleteListDecoder, WordsNearTheirClassicalCandidateGetAFullRankSystem) {
    const struct {
        int32_t n, k, r, errors;
    } cases[] = {{255, 127, 74, 56}, {255, 127, 74, 63}, {71, 30, 25, 17}, {31, 11, 13, 9}};
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << "," << c.k << " errors " << c.errors);
        const CompleteListDecoder decoder(c.n, c.k, c.r);
        std::vector<uint8_t> g(std::size_t(c.n - c.k) + 1), msg(std::size_t(c.k)),
            word(std::size_t(c.n));
        rs_generator(c.n, c.k, g.data());
        for (auto& b : msg) b = static_cast<uint8_t>(rng());
        rs_encode(c.n, c.k, g.data(), msg.data(), word.data());
        std::vector<int32_t> pos(std::size_t(c.n), 0);
        for (int32_t i = 0; i < c.n; ++i) pos[std::size_t(i)] = i;
        std::shuffle(pos.begin(), pos.end(), rng);
        for (int32_t i = 0; i < c.errors; ++i)
            word[std::size_t(pos[std::size_t(i)])] ^= static_cast<uint8_t>(1 + rng() % 255);
        const Poly received(word.begin(), word.end());
        const DecodeContext ctx =
            decode_context(c.n, c.k, received, rs_syndromes(c.n, c.k, received), c.r);
        const BasisDegrees d = basis_degrees(ctx);
        ASSERT_EQ(d.d_Lam, c.errors);
        const Points points = interpolation_points(ctx);
        int32_t zeros = 0;
        for (std::size_t i = 0; i < points.ys.size(); ++i)
            zeros += points.ys[i] == 0 && !points.at_infinity[i];
        ASSERT_EQ(zeros, c.errors);
        const WuParams& P = *decoder.params(d.d_Lam, c.errors);
        const WuParams& other = *decoder.params(d.d_Lam);
        EXPECT_LE(monomial_count(P.Ly, P.LQ, P.w), monomial_count(other.Ly, other.LQ, other.w));
        ListProblem problem{.P = P, .L_xB = d.d_xB, .max_c = c.n * P.m * (P.m + 1) / 2,
                            .monomials = monomial_list(P.Ly, P.LQ, P.w), .points = points};
        const KernelBasis basis = interpolate(problem).basis;
        EXPECT_GE(basis.dim, 1u);
        EXPECT_LE(basis.dim, 8u);
        // The classical candidate, and nothing else within r of such a random word.
        EXPECT_EQ(decoder.decode(word.data()), (std::vector<Poly>{Poly(msg.begin(), msg.end())}));
    }
}

// The reported (15, 3) word, 7 from one codeword, and a codeword itself, without a trace.
TEST(CompleteListDecoder, DecodesWithoutWritingTheTrace) {
    const ScratchDir scratch;
    const CompleteListDecoder decoder(15, 3, 8);
    const uint8_t word[15] = {247, 4, 201, 15, 81, 250, 48, 238, 51, 132, 100, 15, 217, 170, 78};
    EXPECT_EQ(decoder.decode(word), (std::vector<Poly>{{66, 170, 31}}));
    uint8_t g[16], codeword[15];
    const uint8_t msg[3] = {1, 2, 3};
    rs_generator(15, 3, g);
    rs_encode(15, 3, g, msg, codeword);
    EXPECT_EQ(decoder.decode(codeword), (std::vector<Poly>{{1, 2, 3}}));
    EXPECT_FALSE(std::filesystem::exists("debug.txt"));
}
