// Padé pairs of candidate recovery, and the list path's guard against absurd code lengths.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <new>
#include <random>
#include <string>

#include "decoder/decoder.hpp"
#include "decoder/recover.hpp"
#include "gf/gf.hpp"
#include "scratch_dir.hpp"

using namespace rsl;

namespace {

using Pairs = std::vector<std::pair<Poly, Poly>>;

Pairs as_pairs(const std::vector<FractionPair>& v) {
    Pairs out;
    for (const auto& p : v) out.emplace_back(p.lambda, p.beta);
    return out;
}

struct PadeCase {
    Poly s;
    int32_t a, b;
    Pairs expected;
};

TEST(PadePairs, MatchesTheWorkedCases) {
    const PadeCase cases[] = {
        {{1, 2, 4, 8, 16, 32}, 1, 1, {{{1, 2}, {1}}}},  // 1/(1 + 2x)
        {{1, 2, 4, 8, 16, 32}, 2, 2, {{{1, 2}, {1}}}},
        {{7, 1, 2, 4, 8, 16}, 1, 1, {{{1, 2}, {7, 15}}}},
        // The next remainder is 0 and its cofactor c·x is not coprime with it.
        {{5}, 1, 1, {{{1}, {5}}}},
        {{0, 0, 3}, 1, 1, {}},
        {{}, 1, 1, {{{1}, {0}}}},
        // Only the low bytes count: 257 is 1 and 256 is 0, so no division by a leading
        // coefficient that is zero as a field element can stall.
        {{257, 2, 4, 8, 16, 288}, 1, 1, {{{1, 2}, {1}}}},
        {{5, 256}, 1, 1, {{{1}, {5}}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        EXPECT_EQ(as_pairs(pade_pairs(c.s, c.a, c.b)), c.expected);
    }
}

// β ≡ λ·s (mod x^(deg s + 1)) with the degree bounds, λ(0) = 1 where it can be, at most two
// pairs: on random series with every pair of small bounds.
TEST(PadePairs, EveryPairApproximatesTheSeries) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> byte(0, 255), len(0, 12);
    for (int trial = 0; trial < 300; ++trial) {
        Poly s(static_cast<std::size_t>(len(rng)));
        for (auto& c : s) c = byte(rng);
        const int32_t d = poly_deg(s);
        for (int32_t a = 1; a <= 4; ++a) {
            for (int32_t b = 1; b <= 4; ++b) {
                const auto pairs = pade_pairs(s, a, b);
                ASSERT_LE(pairs.size(), 2u);
                for (const auto& [lambda, beta] : pairs) {
                    EXPECT_LE(poly_deg(lambda), a);
                    EXPECT_LE(poly_deg(beta), b);
                    if (lambda[0] != 0) {
                        EXPECT_EQ(lambda[0], 1);
                    }
                    const Poly diff = poly_add(poly_mul_trunc(lambda, s, d + 1), beta);
                    EXPECT_TRUE(poly_is_zero(poly_trunc(diff, d + 1)));
                }
            }
        }
    }
}

// For this n the 32-bit max_c wraps to a negative number, so the size limit lets the problem
// through with a handful of monomials; the n points it would need must be refused, not built.
TEST(ListDecode, AWrappedEquationCountDoesNotBuildAbsurdlyManyPoints) {
    const ScratchDir scratch;
    DecodeContext ctx{.n = 1755354050, .k = 1755354039, .received = {1, 2, 3}, .t_target = -1,
                      .Lam = {1, 1, 1, 1, 1, 1}, .B = {1}, .L_Lam = 5, .L_B = 0,
                      .classical = std::nullopt};
    EXPECT_THROW(wu_list_decode(ctx), std::bad_alloc);
}

// A thread holding a TraceOff writes nothing, whatever it decodes; the trace comes back when the
// guard ends, and guards nest.
TEST(Trace, TraceOffKeepsTheFileUntouched) {
    const ScratchDir scratch;
    const Poly word = {159, 80, 134, 31, 20, 59, 236, 61, 238, 240, 148, 238, 43, 97, 94};
    {
        TraceOff outer;
        {
            TraceOff inner;
        }
        EXPECT_EQ(wu_decode(15, 5, word, -1), (std::vector<Poly>{{231, 238, 231, 97, 94}}));
        EXPECT_FALSE(std::filesystem::exists("debug.txt"));
    }
    wu_decode(15, 5, word, 5);
    EXPECT_EQ(std::filesystem::file_size("debug.txt"),
              std::string("wu_decode_cpp called with n=15, k=5, t_target=5\n").size());
}

}  // namespace
