#include <gtest/gtest.h>

#include <new>
#include <random>

#include "gf/gf.hpp"
#include "roots/roots.hpp"

using namespace rsl;

namespace {

// (y + 3 + x)(y + 9 + 2x + x^2)
const BiPoly kTwoSimple = {{27, 15, 1, 1}, {10, 3, 1}, {1}};

std::ptrdiff_t valuation(const Poly& p) {
    return std::find_if(p.begin(), p.end(), [](int32_t v) { return v != 0; }) - p.begin();
}

Poly random_poly(std::mt19937& rng, int len) {
    Poly p(len);
    for (auto& c : p) c = std::uniform_int_distribution<int>(0, 255)(rng);
    return poly_trim(p);
}

}  // namespace

TEST(SliceRoots, Table) {
    std::vector<int32_t> all(256);
    for (int a = 0; a < 256; ++a) all[a] = a;
    const std::pair<Poly, std::vector<int32_t>> cases[] = {
        {{}, all},                 {{0, 0}, all},        {{0, 256}, all},  // zero: every element
        {{3}, {}},                 {{3, 0, 256}, {}},    // a non-zero constant: none
        {{0, 7}, {0}},             {{6, 3, 0}, {2}},     // linear: c0 / c1
        {{6, 1, 1}, {2, 3}},       {{4, 0, 1}, {2}},     // (y + 2)(y + 3); y^2 + 4 = (y + 2)^2
        {{1, 0, 1, 256}, {1}},     {{2, 0, 1}, {133}},   // low bytes only; 133^2 = 2
        {{0, 6, 1, 1}, {0, 2, 3}},                       // y(y + 2)(y + 3): 0 among them, ascending
    };
    for (const auto& [c, roots] : cases) EXPECT_EQ(slice_roots(c), roots) << "c size " << c.size();
}

TEST(BipolySubstTrunc, Table) {
    const std::tuple<BiPoly, Poly, int32_t, Poly> cases[] = {
        {kTwoSimple, {3, 1}, 4, {0}},          // a root
        {kTwoSimple, {9, 2, 1}, 3, {0}},       // the other root
        {kTwoSimple, {3}, 1, {0}},             // roots at x = 0 ...
        {kTwoSimple, {3}, 2, {0, 10}},         // ... but not mod x^2: (2 + 1)x·(3 + 9) etc.
        {{{5, 7}, {1}}, {0}, 5, {5, 7}},       // y = 0 leaves Q[0]
        {{{5, 7}, {1}}, {5, 7}, 0, {0}},       // n <= 0
        {{{5, 7}, {1}}, {5, 7}, -4, {0}},
        {{{1, 2, 3}}, {9, 9}, 2, {1, 2}},      // one row: Q[0] mod x^n
        {{{0}, {0}, {1}}, {1, 1}, 3, {1, 0, 1}},  // (1 + x)^2
        {{{0}, {0}, {0}, {1}}, {0, 1}, 3, {0}},   // x^3 vanishes mod x^3
    };
    for (const auto& [Q, f, n, out] : cases)
        EXPECT_EQ(bipoly_subst_trunc(Q, f, n), out) << "n=" << n;
}

TEST(BipolyDyTrunc, OnlyOddPowersOfYContribute) {
    const std::tuple<BiPoly, Poly, int32_t, Poly> cases[] = {
        {{{4}, {0}, {1}}, {2}, 3, {0}},                // y^2 + 4: derivative 0
        {{{5, 7}, {1}}, {9, 9}, 4, {1}},               // linear in y
        {{{0}, {3}, {5}, {1}}, {0, 1}, 4, {3, 0, 1}},  // 3 + y^2 at y = x
        {{{0}, {0}, {0}, {2}}, {1, 1}, 3, {2, 0, 2}},  // 2y^2 at y = 1 + x
        {kTwoSimple, {3, 1}, 3, {10, 3, 1}},           // Q[1]: the y^2 row drops out
        {kTwoSimple, {3, 1}, 2, {10, 3}},
        {{{0}, {1}}, {1}, 0, {0}},
    };
    for (const auto& [Q, f, n, out] : cases) EXPECT_EQ(bipoly_dy_trunc(Q, f, n), out);
}

TEST(SeriesInverse, Table) {
    const std::tuple<Poly, int32_t, Poly> cases[] = {
        {{1, 1}, 5, {1, 1, 1, 1, 1}},  // 1/(1 + x)
        {{2}, 3, {142}},               // a constant: 1/2
        {{1, 0, 1}, 6, {1, 0, 1, 0, 1}},
        {{1, 1}, 1, {1}},
        {{1, 1}, 0, {0}},
    };
    for (const auto& [D, n, out] : cases) EXPECT_EQ(series_inverse(D, n), out) << "n=" << n;
}

TEST(SeriesInverse, TimesDIsOneOnRandomSeries) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 100; ++trial) {
        Poly D = random_poly(rng, 1 + trial % 12);
        if (D[0] == 0) D[0] = 1 + trial;
        const auto n = static_cast<int32_t>(1 + trial % 20);
        EXPECT_EQ(poly_mul_trunc(D, series_inverse(D, n), n), Poly{1}) << "trial " << trial;
    }
}

TEST(RrTransform, Table) {
    const std::tuple<BiPoly, int32_t, BiPoly> cases[] = {
        {BiPoly{}, 1, BiPoly{}},
        {{{0}}, 7, BiPoly{}},  // zero stays zero
        {{{0}, {0}}, 3, BiPoly{}},
        {{{5, 7}, {1}}, 5, {{7}, {1}}},            // y + 5 + 7x at y = xy + 5, over x
        {{{0, 0, 1}, {1}}, 0, {{0, 1}, {1}}},      // y + x^2 → y + x
        {{{0, 1}}, 4, {{1}}},                      // Q = x: the constant 1
        // (y + 1 + 2x)(y + 1 + 3x) at y = xy + 1 is x^2 (y + 2)(y + 3).
        {{{1, 1, 6}, {0, 1}, {1}}, 1, {{6}, {1}, {1}}},
        {{{4}, {0}, {1}}, 2, {{0}, {0}, {1}}},     // y^2 + 4 at y = xy + 2 is x^2 y^2
        {{{3}, {1}, {0}, {0}}, 3, {{0}, {1}}},     // trailing zero rows are dropped
        {{{259}, {257}}, 3, {{0}, {1}}},           // a and rows by their low byte when scaled
    };
    for (const auto& [Q, a, out] : cases) EXPECT_EQ(rr_transform(Q, a), out) << "a=" << a;
}

// Q(x, x·y + a) / x^m has a non-zero constant slice and, times x^m, gives back the substitution.
TEST(RrTransform, ChildHasNonZeroSliceOnRandomPolynomials) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 200; ++trial) {
        BiPoly Q(1 + trial % 5);
        for (auto& row : Q) row = random_poly(rng, 1 + trial % 4);
        // Half the time a root of Q(0, y), as the search uses it.
        const auto roots = slice_roots(constant_slice(Q));
        const bool at_root = trial % 2 == 0 && !roots.empty();
        const auto a = at_root ? roots[rng() % roots.size()] : static_cast<int32_t>(rng() % 256);
        const BiPoly C = rr_transform(Q, a);
        if (std::all_of(Q.begin(), Q.end(), poly_is_zero)) {
            EXPECT_TRUE(C.empty());
            continue;
        }
        ASSERT_FALSE(C.empty());
        const Poly c = constant_slice(C);
        EXPECT_TRUE(std::any_of(c.begin(), c.end(), [](int32_t v) { return v != 0; }));
        // At a point y = b: Q(x, x·b + a) = x^m · C(x, b), compared mod x^16.
        const Poly y = {a, static_cast<int32_t>(rng() % 256)};
        const Poly lhs = bipoly_subst_trunc(Q, y, 16);
        const Poly rhs = bipoly_subst_trunc(C, {y[1]}, 16);
        if (lhs == Poly{0} || rhs == Poly{0}) continue;  // b is a root: nothing to compare
        const auto m = valuation(lhs) - valuation(rhs);
        ASSERT_GE(m, at_root ? 1 : 0) << "trial " << trial;
        Poly shifted(static_cast<size_t>(m), 0);
        shifted.insert(shifted.end(), rhs.begin(), rhs.end());
        EXPECT_EQ(poly_trunc(shifted, 16), lhs) << "trial " << trial;
    }
}

TEST(RootFinders, BudgetsTurnIntoAllocationFailures) {
    EXPECT_THROW(hensel_series({{0}}, INT32_MAX, 64), std::bad_alloc);
    EXPECT_THROW(rr_series({{0}}, INT32_MAX, 256), std::bad_alloc);
    EXPECT_EQ(hensel_series({{3}}, INT32_MAX, 64), std::vector<Poly>{});
}
