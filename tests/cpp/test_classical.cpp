// Syndromes, Berlekamp–Massey, Chien search and correction at known positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>

#include "decoder/entry.hpp"
#include "gf/gf.hpp"
#include "poly/classical.hpp"

using namespace rsl;

namespace {

void expect_length_error(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "vector too long");
    }
}

// Massey's iteration exactly as written down, B shifted by inserting a 0 in front: the
// reference for the kernel, which keeps the shift as a count.
std::pair<Poly, Poly> reference_bm(const Poly& S) {
    Poly C{1}, B{1};
    int L = 0, b = 1;
    for (int i = 0; i < int(S.size()); ++i) {
        int d = S[i];
        for (int j = 1; j <= L; ++j)
            if (j < int(C.size()) && i - j >= 0) d ^= gf_mul(low_byte(C[j]), low_byte(S[i - j]));
        const Poly T = C;
        Poly xB = B;
        xB.insert(xB.begin(), 0);
        if (d == 0) {
            B = xB;
            continue;
        }
        const uint8_t c = gf_mul(low_byte(d), gf_inv(low_byte(b)));
        C.resize(std::max(C.size(), xB.size()), 0);
        for (size_t j = 0; j < xB.size(); ++j) C[j] ^= gf_mul(c, low_byte(xB[j]));
        C = poly_trim(C);
        if (2 * L <= i) {
            B = T;
            L = i + 1 - L;
            b = d;
        } else {
            B = xB;
        }
    }
    return {poly_trim(C), poly_trim(B)};
}

// Λ(x) = Π (1 + α^p·x) over the given positions: its roots are exactly α^(−p).
Poly locator(const std::vector<int>& positions) {
    Poly Lam{1};
    for (int p : positions) Lam = poly_mul(Lam, {1, gf_pow[p % 255]});
    return Lam;
}

}  // namespace

TEST(RsSyndromes, Table) {
    const std::tuple<int32_t, int32_t, Poly, Poly> cases[] = {
        {7, 3, {1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1}},
        {4, 2, {0, 1}, {1, 2}},
        {5, 2, {0, 0, 1}, {1, 4, 16}},
        {4, 2, {2, 3, 1, 0}, {0, 0}},  // the generator (x + 1)(x + 2)
        {5, 3, {0, 2, 3, 1}, {0, 0}},
        {3, 3, {1, 2, 3}, {}},
        {5, 2, {}, {0, 0, 0}},
        {4, 2, {256, 0}, {256, 256}},  // r_0 enters whole, the rest by the low byte
        {4, 2, {0, 256}, {0, 0}},
    };
    for (const auto& [n, k, r, S] : cases) EXPECT_EQ(entry::rs_syndromes(n, k, r), S);
}

TEST(RsSyndromes, PastTheTablePointsRepeatWithPeriod255) {
    const Poly r{5, 17, 200, 3, 99};
    const Poly S = rs_syndromes(700, 0, r);
    ASSERT_EQ(S.size(), 700u);
    for (size_t i = 0; i < S.size(); ++i) EXPECT_EQ(S[i], poly_eval(r, gf_exp[i % 255])) << i;
}

TEST(RsSyndromes, NegativeOrAbsurdCountsAreLengthErrors) {
    expect_length_error([] { rs_syndromes(2, 3, {1}); });
    expect_length_error([] { rs_syndromes(INT32_MAX, -1, {1}); });  // n − k wraps negative
    expect_length_error([] { rs_syndromes(int32_t(max_result_len) + 1, 0, {1}); });
    EXPECT_EQ(rs_syndromes(int32_t(max_result_len), 0, {1}).size(), max_result_len);
}

TEST(BerlekampMassey, Table) {
    const std::tuple<Poly, Poly, Poly> cases[] = {
        {{}, {1}, {1}},
        {{0, 0, 0}, {1}, {0, 0, 0, 1}},
        {{7}, {1, 7}, {1}},
        {{0, 7}, {1, 0, 7}, {1}},
        {{1, 1, 1, 1}, {1, 1}, {0, 0, 0, 1}},
        // d = 256 is non-zero but its low byte is 0: C stays, L and B still change.
        {{256}, {1}, {1}},
        {{256, 5}, {1, 5}, {0, 1}},  // then b = 256, whose low byte 0 inverts to 1
    };
    for (const auto& [S, Lam, B] : cases) {
        const auto [gotLam, gotB] = entry::berlekamp_massey(S);
        EXPECT_EQ(gotLam, Lam);
        EXPECT_EQ(gotB, B);
    }
}

TEST(BerlekampMassey, MatchesTheReferenceIteration) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 400; ++trial) {
        Poly S(std::uniform_int_distribution<int>(0, 70)(rng));
        // Mostly field elements, some with high bits, some runs of zeros.
        for (auto& s : S) {
            const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            s = kind < 2 ? 0 : kind < 3 ? std::uniform_int_distribution<int>(256, 1000)(rng)
                                        : std::uniform_int_distribution<int>(0, 255)(rng);
        }
        EXPECT_EQ(entry::berlekamp_massey(S), reference_bm(S)) << "trial " << trial;
    }
}

TEST(BerlekampMassey, LongSequenceOfSmallLinearComplexity) {
    // The syndromes of a word with 3 errors continue with period 255: Λ keeps degree 3 however
    // long the sequence, while B grows by x at every step.
    Poly r(20, 0);
    r[2] = 9, r[11] = 100, r[19] = 1;
    const Poly S = rs_syndromes(600, 0, r);
    EXPECT_EQ(berlekamp_massey(S), reference_bm(S));
    const auto [Lam, B] = berlekamp_massey(rs_syndromes(100000, 0, r));
    EXPECT_EQ(Lam, locator({2, 11, 19}));
    EXPECT_EQ(B.size(), 100000u - 6 + reference_bm(Poly(S.begin(), S.begin() + 6)).second.size());
}

TEST(ChienSearch, Table) {
    const std::tuple<Poly, int32_t, Poly> cases[] = {
        {{1}, 255, {}},
        {{0}, 255, {}},
        {{1, 1}, 0, {}},
        {{1, 1}, -5, {}},
        {{1, 1}, 255, {0}},
        {{1, 2}, 255, {1}},          // locator α^1
        {{1, 2}, 1, {}},             // position 1 is not among 0 … n−1
        {{1, gf_pow[254]}, 255, {254}},
        {{1, 1}, 600, {0, 255, 510}},  // the points repeat with period 255
        {{1, 0, 0, 256}, 255, {}},   // degree 3 by the full integer, a zero term by the low byte
        {{1, 1, 0, 1}, INT32_MAX, {}},  // x^3 + x + 1 has no root in GF(2^8)
    };
    for (const auto& [Lam, n, positions] : cases)
        EXPECT_EQ(entry::chien_search(Lam, n), positions);
}

TEST(ChienSearch, FindsTheRootsOfProductsOfLocators) {
    std::mt19937 rng(11);
    for (int degree : {1, 5, 16, 60, 254, 255, 256, 300}) {
        std::vector<int> positions(degree);
        for (auto& p : positions) p = std::uniform_int_distribution<int>(0, 254)(rng);
        const std::set<int> roots(positions.begin(), positions.end());
        const Poly found = chien_search(locator(positions), 255);
        EXPECT_EQ(found, Poly(roots.begin(), roots.end())) << "degree " << degree;
    }
}

TEST(ChienSearch, LongRangesRepeatTheFirstPeriodUpToTheResultLimit) {
    const Poly Lam = locator({3, 200});
    const Poly found = chien_search(Lam, 255 * 1000 + 100);
    ASSERT_EQ(found.size(), 2000u + 1);
    EXPECT_EQ(found.back(), 255 * 1000 + 3);
    for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i] % 255, i % 2 ? 200 : 3);
    expect_length_error([] { chien_search({1, 1}, INT32_MAX); });
}

namespace {

// n = 7, k = 3: the codeword of [1, 2, 3], and it with errors 9 at position 1 and 4 at 5.
const Poly codeword{161, 29, 145, 45, 1, 2, 3};
const Poly received{161, 20, 145, 45, 1, 6, 3};
const Poly message{1, 2, 3};

}  // namespace

TEST(CorrectAtPositions, Table) {
    const std::tuple<Poly, Poly, Poly> cases[] = {
        {{1, 5}, received, message},
        {{5, 1}, received, message},
        {{1, 5, 6}, received, message},  // the value found for position 6 is 0
        {{2, 5}, received, {}},
        {{1}, received, {}},
        {{5, 5}, received, {}},
        {Poly{}, received, {}},
        {Poly{}, codeword, message},
        {{0, 3}, codeword, message},
        // Outside the word, past gf_pow, or more unknowns than syndromes: nothing.
        {{-1}, codeword, {}},
        {{7}, codeword, {}},
        {{1, 5, 6, 0, 2}, received, {}},
    };
    for (const auto& [positions, word, out] : cases)
        EXPECT_EQ(correct_at_positions(7, 3, positions, word), out);
}

TEST(CorrectAtPositions, SizesOutsideTheWordOrTheField) {
    EXPECT_EQ(correct_at_positions(7, 3, {}, {1, 2, 3}), Poly{});  // n − k > len(received)
    EXPECT_EQ(correct_at_positions(7, 3, {0}, {1, 2, 3}), Poly{});
    EXPECT_EQ(correct_at_positions(3, 3, {}, {1, 2, 3}), (Poly{1, 2, 3}));  // no syndromes
    // k > n: the syndromes' length error, whether or not the syndromes come with the call.
    expect_length_error([] { correct_at_positions(3, 4, {}, {1, 2, 3}); });
    expect_length_error([] { correct_at_positions(3, 4, {}, {1, 2, 3}, Poly{}); });

    // A 300-symbol word: position 256 would index gf_pow past its end.
    Poly long_word(300, 0);
    long_word[256] = 1;
    EXPECT_EQ(correct_at_positions(300, 290, {256}, long_word), Poly{});
    EXPECT_EQ(correct_at_positions(300, 290, {255}, Poly(300, 0)), Poly(290, 0));
}

TEST(CorrectAtPositions, CorrectsUpToTheSyndromeCount) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 255, k = std::uniform_int_distribution<int>(1, 250)(rng);
        // The zero codeword is enough: the code is linear and the correction sees only errors.
        Poly word(n, 0);
        const int e = std::uniform_int_distribution<int>(1, n - k)(rng);
        std::vector<int> all(n);
        for (int i = 0; i < n; ++i) all[i] = i;
        std::shuffle(all.begin(), all.end(), rng);
        Poly positions(all.begin(), all.begin() + e);
        for (int p : positions) word[p] = std::uniform_int_distribution<int>(1, 255)(rng);
        EXPECT_EQ(correct_at_positions(n, k, positions, word), Poly(k, 0)) << "trial " << trial;
    }
}
