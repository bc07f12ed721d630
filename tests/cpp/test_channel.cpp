// The soft channel's numerical pieces against published values: Philox4x64-10's known answers
// (Random123's kat_vectors), Φ^(−1) and I0 against values of independent libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "batch/channel.hpp"
#include "batch/philox.hpp"

using namespace rsl;

TEST(Philox, MatchesTheKnownAnswers) {
    EXPECT_EQ(philox4x64({0, 0, 0, 0}, {0, 0}),
              (PhiloxBlock{0x16554d9eca36314c, 0xdb20fe9d672d0fdc, 0xd7e772cee186176b,
                           0x7e68b68aec7ba23b}));
    // All bits set makes the per-round key additions wrap modulo 2^64, which the zero key above
    // does not do on its first addition.
    const uint64_t ones = ~uint64_t{0};
    EXPECT_EQ(philox4x64({ones, ones, ones, ones}, {ones, ones}),
              (PhiloxBlock{0x87b092c3013fe90b, 0x438c3c67be8d0224, 0x9cc7d7c69cd777b6,
                           0xa09caebf594f0ba0}));
}

TEST(Philox, AStreamReadsItsBlocksInCounterOrder) {
    // The key is {7, 9}; 1, 2, 3 fill the upper counter words and the lowest starts at 0. Three
    // blocks of four words make twelve draws, so one skipped or repeated word shifts all later
    // comparisons.
    PhiloxStream s({7, 9}, 1, 2, 3);
    for (uint64_t i = 0; i < 3; ++i) {
        const PhiloxBlock b = philox4x64({i, 1, 2, 3}, {7, 9});
        for (uint64_t word : b) EXPECT_EQ(s.next(), word);
    }
}

class NormalQuantile : public testing::TestWithParam<std::tuple<double, double>> {};

// scipy.special.ndtri's values.
TEST_P(NormalQuantile, IsAccurateToTheLastDigits) {
    const auto [p, x] = GetParam();
    // The tolerance is relative, about 2.5e-14 at x = -6.36; a case with x = 0 would demand exact
    // equality.
    EXPECT_NEAR(normal_quantile(p), x, 4e-15 * std::fabs(x));
}

INSTANTIATE_TEST_SUITE_P(Values, NormalQuantile,
                         testing::Values(std::make_tuple(0.975, 1.959963984540054),
                                         std::make_tuple(1e-10, -6.361340902404056),
                                         std::make_tuple(0.3, -0.5244005127080409)));

TEST(BesselI0, SplitsWithoutOverflowAndAgreesWithTheLibrary) {
    for (double x : {0.0, 0.5, 2.0, 3.7, 3.75, 10.0, 50.0, 600.0}) {
        const I0Parts v = bessel_i0_parts(x);
        const double exact = std::cyl_bessel_i(0.0, x);
        // Dividing by the exact value makes the bound relative. Recombining works up to x = 600,
        // since e^600 is about 4e260, but exp overflows a double past about 709.
        EXPECT_NEAR(v.mantissa * std::exp(v.exponent) / exact, 1.0, 5e-7) << x;
    }
    // Here e^x is infinite, so the parts are checked separately and never multiplied.
    const I0Parts huge = bessel_i0_parts(1e30);
    EXPECT_TRUE(std::isfinite(huge.mantissa) && huge.mantissa > 0);
    EXPECT_EQ(huge.exponent, 1e30);
}
