// Every instruction-set variant of the classical path (evaluation at powers of α, syndromes,
// Berlekamp–Massey, Chien search, correction at positions) against the plain reference, byte
// for byte, on random inputs.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "gf/alpha_powers.hpp"
#include "gf/gf.hpp"
#include "per_isa.hpp"
#include "poly/classical.hpp"
#include "poly/encode.hpp"

using namespace rsl;

namespace {

std::vector<uint8_t> random_bytes(std::mt19937& rng, std::size_t len) {
    std::vector<uint8_t> v(len);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// Mostly field elements, with some entries anywhere in the 32-bit range.
Poly random_ints(std::mt19937& rng, std::size_t len) {
    Poly p(len);
    for (auto& v : p) v = rng() % 8 == 0 ? int32_t(rng()) : int32_t(rng() % 256);
    return p;
}

TEST_P(PerIsa, EvalAtAlphaPowersMatchesHorner) {
    std::mt19937 rng(7);
    // (word length, first point, number of points): partial vectors, all 256 points, words
    // longer than the period of the power rows.
    const std::vector<std::tuple<std::size_t, unsigned, unsigned>> cases{
        {0, 0, 32},  {1, 0, 1},    {17, 0, 255},  {255, 0, 32}, {255, 1, 31}, {40, 0, 33},
        {30, 200, 56}, {16, 1, 254}, {300, 0, 256}, {600, 7, 65}, {255, 128, 128}, {3, 255, 1}};
    for (const auto& [len, l0, count] : cases) {
        const auto c = random_bytes(rng, len);
        std::vector<uint8_t> want(count + 1, 0xAA), got(count + 1, 0xAA);
        eval_alpha_powers_reference(c.data(), len, l0, count, want.data());
        eval_alpha_powers(c.data(), len, l0, count, got.data());
        EXPECT_EQ(got, want) << "len " << len << " l0 " << l0;
    }
}

// Past power 255 the variants would read beyond their table rows and buffers; the dispatcher
// refuses such a call on every instruction set before any variant runs.
TEST_P(PerIsa, EvalAtAlphaPowersRefusesPointsPast255) {
    const std::vector<uint8_t> c(8, 1);
    std::vector<uint8_t> out(300);
    for (const auto& [l0, count] : {std::pair{200u, 57u}, {0u, 257u}, {257u, 0u}, {256u, 1u}}) {
        EXPECT_THROW(eval_alpha_powers(c.data(), c.size(), l0, count, out.data()),
                     std::invalid_argument)
            << l0 << " " << count;
    }
    EXPECT_NO_THROW(eval_alpha_powers(c.data(), c.size(), 200, 56, out.data()));
}

TEST_P(PerIsa, SyndromesMatchReference) {
    std::mt19937 rng(9);
    // (n, k, word length): more syndromes than points, n unrelated to the length, empty words.
    const std::vector<std::tuple<int32_t, int32_t, std::size_t>> cases{
        {255, 223, 255}, {15, 5, 15}, {7, 3, 0}, {700, 0, 40}, {199, 130, 199},
        {300, 10, 600},  {5, 5, 5},   {64, 0, 1}, {256, 0, 255}};
    for (const auto& [n, k, len] : cases) {
        for (int trial = 0; trial < 5; ++trial) {
            const Poly r = random_ints(rng, len);
            EXPECT_EQ(rs_syndromes(n, k, r), rs_syndromes_reference(n, k, r)) << n << "," << k;
        }
    }
}

TEST_P(PerIsa, BerlekampMasseyMatchesReference) {
    std::mt19937 rng(12);
    for (const std::size_t len : {0, 1, 2, 10, 32, 33, 64, 300}) {
        for (int trial = 0; trial < 20; ++trial) {
            // Syndromes of sparse words (short registers) and random sequences.
            Poly S = trial % 2 ? random_ints(rng, len) : Poly(len, 0);
            if (trial % 2 == 0) {
                Poly r(255, 0);
                for (int e = 0; e < 1 + trial; ++e) r[rng() % 255] = int32_t(rng() % 256);
                S = rs_syndromes_reference(int32_t(len), 0, r);
            }
            EXPECT_EQ(berlekamp_massey(S), berlekamp_massey_reference(S)) << "len " << len;
        }
    }
}

TEST_P(PerIsa, ChienSearchMatchesReference) {
    std::mt19937 rng(10);
    for (int trial = 0; trial < 300; ++trial) {
        // Locators with real roots, and random ones of every degree up to past 255.
        Poly Lam{1};
        if (trial % 2 == 0) {
            for (int e = 0, d = 1 + trial % 40; e < d; ++e)
                Lam = poly_mul(Lam, {1, gf_pow[rng() % 255]});
        } else {
            Lam = random_ints(rng, 2 + rng() % (trial % 10 == 1 ? 300 : 20));
        }
        for (const int32_t n : {1, 2, 15, 254, 255, 256, 600})
            EXPECT_EQ(chien_search(Lam, n), chien_search_reference(Lam, n)) << "trial " << trial;
    }
}

// A codeword of the (n, k) code from the core's systematic encoder, so that any word corrupted
// at a few positions exercises a real correction.
Poly codeword(std::mt19937& rng, int n, int k) {
    std::vector<uint8_t> g(static_cast<std::size_t>(n - k + 1)), cw(static_cast<std::size_t>(n));
    const std::vector<uint8_t> msg = random_bytes(rng, std::size_t(k));
    rs_generator(n, k, g.data());
    rs_encode(n, k, g.data(), msg.data(), cw.data());
    return Poly(cw.begin(), cw.end());
}

TEST_P(PerIsa, CorrectAtPositionsMatchesReference) {
    std::mt19937 rng(11);
    for (const auto& [n, k] : {std::pair{255, 223}, {15, 5}, {31, 11}, {71, 30}}) {
        for (int trial = 0; trial < 40; ++trial) {
            Poly w = codeword(rng, n, k);
            std::vector<int32_t> all(static_cast<std::size_t>(n));
            std::iota(all.begin(), all.end(), 0);
            std::shuffle(all.begin(), all.end(), rng);
            const int errors = int(rng() % std::size_t(n - k + 2));
            for (int e = 0; e < errors; ++e) w[std::size_t(all[std::size_t(e)])] ^= 1 + rng() % 255;
            if (trial % 4 == 1) w[0] ^= int32_t(rng()) & ~0xff;  // bits above the byte
            // The error positions, fewer or more of them, repeated ones, or unrelated ones.
            Poly positions(all.begin(), all.begin() + errors);
            switch (trial % 5) {
                case 1: if (!positions.empty()) positions.pop_back(); break;
                case 2: positions.push_back(all[std::size_t(n - 1)]); break;
                case 3: if (!positions.empty()) positions.push_back(positions[0]); break;
                case 4: positions = Poly(all.begin(), all.begin() + (n - k) / 2); break;
                default: break;
            }
            const Poly want = correct_at_positions_reference(n, k, positions, w);
            EXPECT_EQ(correct_at_positions(n, k, positions, w), want) << "trial " << trial;
            EXPECT_EQ(correct_at_positions(n, k, positions, w, rs_syndromes(n, k, w)), want);
        }
    }
}

// Positions 0 and 255 share the locator α^0 = α^255: a singular system, solved by elimination.
TEST_P(PerIsa, CorrectAtPositionsWithSharedLocators) {
    std::mt19937 rng(13);
    for (const Poly& positions : {Poly{0, 255}, Poly{255, 3}, Poly{5, 255, 0}, Poly{255}}) {
        Poly w = codeword(rng, 300, 290);
        w[0] ^= 7, w[255] ^= 9, w[3] ^= int32_t(rng() % 256);
        EXPECT_EQ(correct_at_positions(300, 290, positions, w),
                  correct_at_positions_reference(300, 290, positions, w));
    }
}

}  // namespace
