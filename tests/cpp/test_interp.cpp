/*
 * Pins the edge cases of the integer helpers, then checks the field row update, the nullspace and
 * the removal of zero rows. The helper tests use tables of inputs and results, while the nullspace
 * is judged by its dimension and by multiplying back, so no stored basis is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <random>
#include <vector>

#include "common/checked.hpp"
#include "gf/gf.hpp"
#include "gf/row_axpy.hpp"
#include "interp/interp.hpp"

using namespace rsl;

constexpr int32_t I32_MIN = std::numeric_limits<int32_t>::min();
constexpr int32_t I32_MAX = std::numeric_limits<int32_t>::max();

// A zero divisor and I32_MIN / -1 are undefined for the built-in division, so both need a fixed
// result here.
TEST(Div32, Table) {
    const std::tuple<int32_t, int32_t, int32_t> cases[] = {
        {7, 2, 3},   {-7, 2, -3}, {7, -2, -3}, {-7, -2, 3},  // truncation toward zero
        {5, 0, 0},   {I32_MIN, 0, 0},                          // no value: 0
        {I32_MIN, -1, I32_MIN},                                // wraps
        {I32_MAX, -1, -I32_MAX}, {I32_MIN, 1, I32_MIN},
    };
    for (const auto& [a, b, q] : cases) EXPECT_EQ(div32(a, b), q) << a << " / " << b;
}

// The fraction is dropped toward zero. I32_MIN is both a valid result and the answer for NaN and
// out-of-range input, so it can't by itself signal a failure.
TEST(ToInt32, Table) {
    const std::pair<double, int32_t> cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {2147483647.0, I32_MAX},
        {-2147483648.0, I32_MIN},
        {2147483648.0, I32_MIN},  // out of range
        {-2147483649.0, I32_MIN},
        {std::nan(""), I32_MIN},
        {std::numeric_limits<double>::infinity(), I32_MIN},
    };
    for (const auto& [v, i] : cases) EXPECT_EQ(to_int32(v), i) << v;
}

// The limit is inclusive, a negative count raises a different exception from an excessive one, and
// the second argument sets a tighter limit.
TEST(CheckedAlloc, RefusesAbsurdCounts) {
    EXPECT_EQ(checked_alloc(max_entries), std::size_t(max_entries));
    EXPECT_THROW(checked_alloc(max_entries + 1), std::bad_alloc);
    EXPECT_THROW(checked_alloc(-1), std::length_error);
    EXPECT_THROW(checked_alloc(10, 9), std::bad_alloc);
}

TEST(RowAxpy, ReferenceIsFieldArithmetic) {
    std::vector<uint8_t> dst{1, 2, 3, 0}, src{1, 128, 0, 255};
    row_axpy_reference(dst.data(), src.data(), 2, dst.size());
    EXPECT_EQ(dst, (std::vector<uint8_t>{1 ^ 2, 2 ^ 29, 3, 227}));  // 2·255 = 0x1fe ^ 0x11d
}

// A 300×300 rank-deficient matrix takes the long-row path of the update end to end.
TEST(Nullspace, LargeRankDeficientMatrixIsSolved) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::size_t R = 300, C = 310, rank = 280;
    Matrix basis(rank, std::vector<int32_t>(C));
    for (auto& row : basis)
        for (auto& x : row) x = byte(rng);
    Matrix A(R, std::vector<int32_t>(C, 0));
    // Each row is a random combination of the 280 basis rows, so the rank can't exceed 280. The
    // expected nullspace dimension is then 310 − 280 = 30.
    for (auto& row : A)
        for (const auto& b : basis) {
            const auto f = uint8_t(byte(rng));
            for (std::size_t c = 0; c < C; ++c) row[c] ^= gf_mul(f, uint8_t(b[c]));
        }
    const auto Ns = nullspace(A);
    ASSERT_EQ(Ns.size(), C - rank);
    for (const auto& v : Ns)
        for (const auto& row : A) {
            // Addition in the field is XOR, so each row times a nullspace vector must cancel to 0.
            uint8_t acc = 0;
            for (std::size_t c = 0; c < C; ++c) acc ^= gf_mul(uint8_t(row[c]), uint8_t(v[c]));
            ASSERT_EQ(acc, 0);
        }
}

// The decoder's M′: the non-zero rows of M in their order, compacted in M's own array.
TEST(DropZeroRows, KeepsTheOthersInOrder) {
    // Rows 1, 4 and 6 must move up to 0, 1 and 2, across single and adjacent zero rows; zeros
    // inside a kept row stay.
    const Matrix A{{0, 0, 0}, {0, 7, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 2}, {0, 0, 0}, {0, 0, 9}};
    const ByteMatrix M = drop_zero_rows(to_bytes(A));
    EXPECT_EQ(M.rows, 3u);
    EXPECT_EQ(M.cols, 3u);
    EXPECT_EQ(M.a, (std::vector<uint8_t>{0, 7, 0, 1, 0, 2, 0, 0, 9}));
    EXPECT_EQ(drop_zero_rows(to_bytes({{0, 0}, {0, 0}})).rows, 0u);
    EXPECT_EQ(drop_zero_rows(ByteMatrix{5, 0, {}}).rows, 0u);  // rows without entries
}
