/*
 * Pins the polynomial arithmetic over GF(256), with coefficients stored lowest power first and the
 * zero polynomial returned as {0}. Tables of exact results come first, then algebraic laws that
 * tie the same functions together on random input. The tables keep apart two treatments of
 * coefficients outside 0..255: trimming, degree and addition work on the whole integer, while
 * products, division and gcd take the low byte.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "decoder/entry.hpp"
#include "gf/gf.hpp"
#include "poly/poly.hpp"

using namespace rsl;

TEST(PolyTrim, Table) {
    const std::pair<Poly, Poly> cases[] = {
        {{}, {0}},         {{0, 0, 0}, {0}}, {{5, 0, 0}, {5}},
        {{0, 3}, {0, 3}},  {{1, 256}, {1, 256}},  // 256 is not zero for trimming
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(poly_trim(in), out);
}

// Zero has degree -1 whether it is empty or padded with zeros. The degree is the index of the last
// coefficient that is non-zero as a whole integer, so {1, 256} has degree 1.
TEST(PolyDeg, Table) {
    const std::pair<Poly, int> cases[] = {
        {{}, -1}, {{0}, -1}, {{0, 0}, -1}, {{7}, 0}, {{0, 0, 9, 0}, 2}, {{1, 256}, 1},
    };
    for (const auto& [p, d] : cases) EXPECT_EQ(poly_deg(p), d);
}

// Addition is XOR per coefficient, so a polynomial plus itself cancels and trims to {0}. Sign bits
// take part too: -1 ^ 1 is -2.
TEST(PolyAdd, Table) {
    const std::tuple<Poly, Poly, Poly> cases[] = {
        {{1, 2, 3}, {1, 2, 3}, {0}},
        {{1}, {0, 0, 4}, {1, 0, 4}},
        {{300}, {1}, {301}},  // whole integers, no truncation
        {{}, {}, {0}},
        {{-1}, {1}, {-2}},
    };
    for (const auto& [a, b, sum] : cases) EXPECT_EQ(poly_add(a, b), sum);
}

// A factor of 256 has low byte 0 and gives {0}. 128·2 overflows the byte to 256 and is reduced by
// 0x11D, giving 29.
TEST(PolyScale, Table) {
    const std::tuple<Poly, int32_t, Poly> cases[] = {
        {{1, 2}, 0, {0}},   {{1, 2}, 256, {0}}, {{1, 2}, 2, {2, 4}},
        {{257}, 2, {2}},    {{}, 5, {0}},       {{128, 1}, 2, {29, 2}},
    };
    for (const auto& [p, c, out] : cases) EXPECT_EQ(poly_scale(p, c), out) << "c=" << c;
}

// A non-zero gcd is divided by its leading coefficient: {2, 4} becomes {2/4, 1}, and 1/2 is 142
// because 142·2 = 284 = 0x11C, which reduces to 1. Two zero operands give {0}, which has no
// leading 1.
TEST(PolyGcd, Table) {
    const std::tuple<Poly, Poly, Poly> cases[] = {
        {{0}, {0}, {0}},
        {{2, 4}, {0}, {142, 1}},  // 4x + 2 made monic
        {{0}, {3, 6}, {142, 1}},
        {{1, 0, 1}, {1, 1}, {1, 1}},  // x^2 + 1 = (x + 1)^2
        {{1, 1}, {2, 1}, {1}},
        // Out-of-range coefficients take part by their low byte: 258 is 2, 512 is 0.
        {{258, 4}, {512}, {142, 1}},
        {{1, 0, 257}, {1, 257}, {1, 1}},
    };
    for (const auto& [a, b, g] : cases) EXPECT_EQ(poly_gcd(a, b), g);
}

// A divisor or dividend whose last coefficient is zero only as a byte (256): read whole, its
// leading term could never cancel and the division would not end.
TEST(PolyDivmod, TakesOperandsByTheirLowBytes) {
    using QR = std::pair<Poly, Poly>;
    const std::tuple<Poly, Poly, QR> cases[] = {
        {{3, 5, 7}, {1, 256}, {{3, 5, 7}, {0}}},  // divisor 1
        {{1, 1, 256}, {1, 1}, {{1}, {0}}},        // x + 1 with a zero byte on top
        {{0, 0, 1}, {1, 1}, {{1, 1}, {1}}},       // x^2 = (x + 1)^2 + 1
        {{5}, {0, 1}, {{0}, {5}}},
    };
    for (const auto& [a, b, qr] : cases) EXPECT_EQ(poly_divmod(a, b), qr);
    // {256} is zero once reduced to its low byte, so this is a division by zero.
    EXPECT_THROW(poly_divmod({1, 2}, {256}), std::domain_error);
}

// The cut can expose zeros, which are trimmed as well: {1, 2, 0, 4} cut to three coefficients is
// {1, 2}. Counts of zero or less give {0}, and kept coefficients stay whole.
TEST(PolyTrunc, Table) {
    const std::tuple<Poly, int32_t, Poly> cases[] = {
        {{1, 2, 3}, 2, {1, 2}},        {{1, 2, 0, 4}, 3, {1, 2}}, {{1, 2}, 5, {1, 2}},
        {{1, 2}, 0, {0}},              {{1, 2}, -3, {0}},         {{300, 2}, 1, {300}},
        {{1, 2}, INT32_MAX, {1, 2}},
    };
    for (const auto& [p, count, out] : cases) EXPECT_EQ(poly_trunc(p, count), out);
}

TEST(PolyMul, Table) {
    const std::tuple<Poly, Poly, Poly> cases[] = {
        {{1, 1}, {1, 1}, {1, 0, 1}}, {{2}, {128}, {29}}, {{1, 0, 0}, {1}, {1}},
        {{0}, {5, 6}, {0}},          {{}, {5}, {0}},
        // A low byte of 0 contributes nothing; other values take part by their low byte.
        {{256, 1}, {1, 1}, {0, 1, 1}}, {{258}, {-254}, {4}}, {{INT32_MIN}, {7}, {0}},
    };
    for (const auto& [a, b, out] : cases) EXPECT_EQ(entry::pmul(a, b), out);
}

// One empty operand multiplies to {0}, but two throw, and the message text is part of what is
// pinned.
TEST(PolyMul, BothEmptyIsALengthError) {
    try {
        poly_mul({}, {});
        // Without this a call that returns normally would pass the test.
        FAIL() << "no exception";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "vector too long");
    }
}

TEST(PolyMulTrunc, Table) {
    const std::tuple<Poly, Poly, int32_t, Poly> cases[] = {
        {{1, 1}, {1, 1}, 2, {1}},       {{1, 1}, {1, 1}, 3, {1, 0, 1}},
        {{1, 1}, {1, 1}, 0, {0}},       {{0}, {1}, -1, {0}},
        {{}, {}, 4, {0}},               {{1, 1}, {1, 1}, INT32_MAX, {1, 0, 1}},
        {{256, 258}, {1}, 5, {0, 2}},
    };
    for (const auto& [a, b, count, out] : cases) EXPECT_EQ(poly_mul_trunc(a, b, count), out);
    // A negative count throws for non-zero operands, whereas the table's {0} operand returns {0}
    // even at -1.
    EXPECT_THROW(poly_mul_trunc({1}, {1}, -1), std::length_error);
}

// The constant term is XORed in whole, while higher coefficients and x enter through products by
// their low byte: {300, 1} at 2 is 2 ^ 300 = 302, but {1, 300} at 2 is 44·2 ^ 1 = 89.
TEST(PolyEval, Table) {
    const std::tuple<Poly, int32_t, int32_t> cases[] = {
        {{1, 2, 3}, 2, 9}, {{5}, 7, 5},       {{}, 9, 0},         {{0, 1}, 258, 2},
        {{0, 1}, -1, 255}, {{300, 1}, 2, 302}, {{1, 300}, 2, 89}, {{-1}, 3, -1},
    };
    for (const auto& [p, x, v] : cases) EXPECT_EQ(entry::peval(p, x), v);
}

namespace {

// The top coefficient may be zero, so operands can arrive untrimmed or be zero altogether.
Poly random_poly(std::mt19937& rng, int max_len) {
    Poly p(std::uniform_int_distribution<int>(1, max_len)(rng));
    for (auto& c : p) c = std::uniform_int_distribution<int>(0, 255)(rng);
    return p;
}

}  // namespace

// The algebra the later kernels rely on, on random field polynomials.
TEST(PolyProperties, RingLawsAndEvaluation) {
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 300; ++trial) {
        const Poly a = random_poly(rng, 12), b = random_poly(rng, 12), c = random_poly(rng, 12);
        EXPECT_EQ(poly_mul(a, b), poly_mul(b, a));
        EXPECT_EQ(poly_mul(a, poly_add(b, c)), poly_add(poly_mul(a, b), poly_mul(a, c)));
        // A product has at most 12 + 12 - 1 = 23 coefficients, so counts up to 30 also cover
        // truncation that removes nothing.
        const int32_t count = std::uniform_int_distribution<int>(0, 30)(rng);
        EXPECT_EQ(poly_mul_trunc(a, b, count), poly_trunc(poly_mul(a, b), count));
        for (int x : {0, 1, 2, 77, 255}) {
            const int lhs = poly_eval(poly_mul(a, b), x);
            EXPECT_EQ(lhs, gf_mul(uint8_t(poly_eval(a, x)), uint8_t(poly_eval(b, x))));
        }
        // gcd(a·c, b·c) is monic, a multiple of c, and every root of it is a common root.
        const Poly ac = poly_mul(a, c), bc = poly_mul(b, c);
        const Poly g = poly_gcd(ac, bc);
        // A zero c makes both products zero, and their gcd {0} is not monic.
        if (poly_deg(c) < 0) continue;
        EXPECT_EQ(g.back(), 1);
        // Not an equality, since a and b may share factors of their own.
        EXPECT_GE(poly_deg(g), poly_deg(c));
        for (int x = 0; x < 256; ++x) {
            if (poly_eval(c, x) == 0) {
                EXPECT_EQ(poly_eval(g, x), 0) << x;
            }
            if (poly_eval(g, x) == 0) {
                // The OR is zero only when both values are.
                EXPECT_EQ(poly_eval(ac, x) | poly_eval(bc, x), 0) << x;
            }
        }
    }
}
