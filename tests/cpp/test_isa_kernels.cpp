// Every instruction-set variant of the row kernels, the nullspace and the interpolation matrix
// against the plain reference, byte for byte, on random inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "gf/gf.hpp"
#include "gf/mul_tables.hpp"
#include "gf/row_axpy.hpp"
#include "gf/row_dot.hpp"
#include "interp/interp.hpp"
#include "per_isa.hpp"

using namespace rsl;

namespace {

std::mt19937 rng(20261215);

// About one byte in zero_every is 0 (none if zero_every is 0).
std::vector<uint8_t> random_bytes(std::size_t n, unsigned zero_every = 0) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = zero_every && rng() % zero_every == 0 ? 0 : uint8_t(rng());
    return v;
}

// R×C of rank r (r <= min(R, C)): random combinations of r random rows, with some zero
// entries, as in the interpolation matrices.
Matrix random_matrix(std::size_t R, std::size_t C, std::size_t r, unsigned zero_every) {
    std::vector<std::vector<uint8_t>> basis;
    for (std::size_t i = 0; i < r; ++i) basis.push_back(random_bytes(C, zero_every));
    Matrix A(R, std::vector<int32_t>(C, 0));
    for (auto& row : A)
        for (const auto& b : basis) {
            const auto f = uint8_t(rng());
            for (std::size_t c = 0; c < C; ++c) row[c] ^= gf_mul(f, b[c]);
        }
    return A;
}

constexpr std::size_t lengths[] = {0,  1,   7,   31,  32,  33,  63,   64,  65,
                                   127, 128, 129, 255, 256, 257, 1000, 2000};

}  // namespace

TEST(MulTables, AreTheFieldProducts) {
    for (unsigned f = 0; f < 256; ++f)
        for (unsigned b = 0; b < 256; ++b)
            ASSERT_EQ(gf_mul_tables.mul[f][b], gf_mul(uint8_t(f), uint8_t(b))) << f << "·" << b;
}

// Every factor, every length around the vector widths; also in place (dst = src), which is how
// the elimination scales a row.
TEST_P(PerIsa, RowAxpyMatchesReference) {
    const auto K = axpy_variants.active();
    for (std::size_t len : lengths) {
        const auto src = random_bytes(len, 5);
        for (int f = 0; f < 256; ++f) {
            // Guard bytes after the row must survive the tail of the vector loop.
            auto dst = random_bytes(len + 64);
            auto want = dst, got = dst;
            row_axpy_reference(want.data(), src.data(), uint8_t(f), len);
            K.one(got.data(), src.data(), uint8_t(f), len);
            ASSERT_EQ(got, want) << "len " << len << " f " << f;
            K.one(got.data(), got.data(), uint8_t(f), len);
            row_axpy_reference(want.data(), want.data(), uint8_t(f), len);
            ASSERT_EQ(got, want) << "in place, len " << len << " f " << f;
        }
    }
}

TEST_P(PerIsa, RowsAxpyMatchesReference) {
    const auto K = axpy_variants.active();
    for (std::size_t k : {0, 1, 3, 64})
        for (std::size_t len : lengths) {
            const std::size_t stride = len + 19;
            const auto src = random_bytes(k * stride, 7);
            const auto g = random_bytes(k, 4);  // zero factors are skipped
            auto dst = random_bytes(len + 64);
            auto want = dst, got = dst;
            rows_axpy_reference(want.data(), src.data(), stride, g.data(), k, len);
            K.block(got.data(), src.data(), stride, g.data(), k, len);
            ASSERT_EQ(got, want) << "k " << k << " len " << len;
        }
}

// Rows apart in memory, zero factors skipped, each row with guard bytes that must survive the
// vector loop's tail.
TEST_P(PerIsa, FanAxpyMatchesReference) {
    const auto K = axpy_variants.active();
    for (std::size_t n : {0, 1, 5, 17})
        for (std::size_t len : lengths) {
            const auto src = random_bytes(len, 6), f = random_bytes(n, 3);
            std::vector<std::vector<uint8_t>> want(n), got(n);
            std::vector<uint8_t*> dst(n);
            for (std::size_t i = 0; i < n; ++i) {
                want[i] = got[i] = random_bytes(len + 64);
                dst[i] = got[i].data();
                row_axpy_reference(want[i].data(), src.data(), f[i], len);
            }
            K.fan(dst.data(), f.data(), n, src.data(), len);
            ASSERT_EQ(got, want) << "n " << n << " len " << len;
        }
}

// (x + c)·r on len + 1 bytes, r inside a longer buffer: the byte below r and the bytes past
// r[len] must survive.
TEST_P(PerIsa, ShiftAxpyMatchesReference) {
    const auto K = axpy_variants.active();
    for (std::size_t len : lengths)
        for (int c : {0, 1, 2, 0x8e, 0xff}) {
            auto want = random_bytes(len + 66, 5), got = want;
            shift_axpy_reference(want.data() + 1, uint8_t(c), len);
            K.shift(got.data() + 1, uint8_t(c), len);
            ASSERT_EQ(got, want) << "len " << len << " c " << c;
        }
}

// Every length around the vector widths; the bytes past len (random, not zero) must not count.
// Rows of 0xff and of one bit set reach every bit plane of the vector variants.
TEST_P(PerIsa, RowDotMatchesReference) {
    const RowDot dot = row_dot_variants.active();
    for (std::size_t len : lengths) {
        for (int fill : {-1, 0xff, 0x80, 0x01}) {
            auto a = random_bytes(len + 64, 5), b = random_bytes(len + 64, 5);
            if (fill >= 0) std::fill_n(b.begin(), len, uint8_t(fill));
            ASSERT_EQ(dot(a.data(), b.data(), len), row_dot_reference(a.data(), b.data(), len))
                << "len " << len << " fill " << fill;
        }
    }
}

// A block of rows prepared once, then read against a row: up to eight sums at a time in the
// vector variant, so block heights on both sides of 8 and 16; the bytes between rows (random)
// must not count.
TEST_P(PerIsa, RowDotsMatchReference) {
    const RowDots K = row_dots_variants.active();
    for (std::size_t len : lengths)
        for (std::size_t nb : {1, 3, 8, 9, 17}) {
            const std::size_t stride = len + 1 + rng() % 70;
            const auto a = random_bytes(len + 64, 5), block = random_bytes(nb * stride + 64, 5);
            auto prepared = block;
            for (std::size_t j = 0; j < nb; ++j) K.prepare(prepared.data() + j * stride, len);
            std::vector<uint8_t> got(nb), want(nb);
            K.dots(a.data(), len, prepared.data(), stride, nb, got.data());
            for (std::size_t j = 0; j < nb; ++j)
                want[j] = row_dot_reference(a.data(), block.data() + j * stride, len);
            ASSERT_EQ(got, want) << "len " << len << " rows " << nb;
        }
}

// Rows of a support written straight into the dot products' form: the same bytes as the plain
// products prepared afterwards, rows of every length around the vector width with gaps between
// them and a zero factor among them, and nothing outside the rows touched.
TEST_P(PerIsa, RowDotsScaledMatchesPreparedProducts) {
    const RowDots K = row_dots_variants.active();
    for (int trial = 0; trial < 200; ++trial) {
        const std::size_t rows = std::size_t(trial % 10);
        std::vector<std::size_t> off, len;
        std::size_t at = 0;
        for (std::size_t i = 0; i < rows; ++i) {
            at += rng() % 3 == 0 ? rng() % 40 : 0;
            off.push_back(at);
            len.push_back(i == 1 ? 0 : lengths[rng() % std::size(lengths)]);
            at += len.back();
        }
        const std::size_t longest = rows == 0 ? 0 : *std::max_element(len.begin(), len.end());
        const auto x = random_bytes(longest + 64, 5);
        auto c = random_bytes(rows);
        if (rows > 2) c[2] = 0;
        auto got = random_bytes(at + 64), want = got;
        K.scaled(got.data(), off.data(), len.data(), c.data(), rows, x.data());
        row_dots_scaled_reference(want.data(), off.data(), len.data(), c.data(), rows, x.data());
        for (std::size_t i = 0; i < rows; ++i) K.prepare(want.data() + off[i], len[i]);
        ASSERT_EQ(got, want) << "trial " << trial;
    }
}

// One 32-byte row against rows kept as their multiples x^j·b (x^j the element 2^j): rows of
// 0xff and of one bit set reach every bit plane; nothing past the n sums is written.
TEST_P(PerIsa, RowDots32MatchReference) {
    const RowDots32 dots = row_dots32_variants.active();
    for (std::size_t n : {0, 1, 5, 32})
        for (int fill : {-1, 0xff, 0x80, 0x01}) {
            auto a = random_bytes(32, 5);
            if (fill >= 0) std::fill(a.begin(), a.end(), uint8_t(fill));
            const auto b = random_bytes(32 * n, 5);
            std::vector<uint8_t> multiples(256 * n);
            for (std::size_t i = 0; i < n; ++i) {
                row_multiples32(&b[32 * i], &multiples[256 * i]);
                for (std::size_t j = 0; j < 8; ++j)
                    for (std::size_t k = 0; k < 32; ++k)
                        ASSERT_EQ(multiples[256 * i + 32 * j + k],
                                  gf_mul(uint8_t(1u << j), b[32 * i + k]));
            }
            std::vector<uint8_t> got(n + 1, 0x5a), want(n + 1, 0x5a);
            dots(a.data(), multiples.data(), n, got.data());
            for (std::size_t i = 0; i < n; ++i)
                want[i] = row_dot_reference(a.data(), &b[32 * i], 32);
            ASSERT_EQ(got, want) << "rows " << n << " fill " << fill;
        }
}

// Products entry by entry, every length around the vector widths; the bytes past len stay.
TEST_P(PerIsa, RowTimesMatchesReference) {
    const RowDots K = row_dots_variants.active();
    for (std::size_t len : lengths) {
        const auto a = random_bytes(len + 64, 5);
        auto got = random_bytes(len + 64, 5), want = got;
        K.times(got.data(), a.data(), len);
        row_times_reference(want.data(), a.data(), len);
        ASSERT_EQ(got, want) << "len " << len;
    }
}

// 64 bytes is the blocked elimination's panel width, which GFNI keeps in a register.
TEST_P(PerIsa, ColAxpyMatchesReference) {
    const auto K = axpy_variants.active();
    for (std::size_t len : {1, 31, 63, 64, 65, 130})
        for (std::size_t n : {0, 1, 100}) {
            const std::size_t stride = len + 3, c = len / 2;
            const auto src = random_bytes(len, 6);
            auto rows = random_bytes(n * stride + 64, 3);  // zero factors are skipped
            auto want = rows, got = rows;
            col_axpy_reference(want.data(), n, stride, c, src.data(), len);
            K.column(got.data(), n, stride, c, src.data(), len);
            ASSERT_EQ(got, want) << "n " << n << " len " << len;
        }
}

// The blocked elimination against the pivot-at-a-time one: shapes around the panel width (64)
// and the vector widths, full rank and rank deficient, wide and tall, sparse and dense.
TEST_P(PerIsa, NullspaceMatchesReference) {
    const std::tuple<std::size_t, std::size_t, std::size_t, unsigned> shapes[] = {
        {1, 1, 1, 0},       {1, 1, 0, 0},     {3, 5, 2, 0},       {64, 64, 64, 0},
        {65, 65, 65, 0},    {90, 116, 90, 3}, {90, 116, 70, 0},   {116, 90, 90, 0},
        {200, 129, 100, 2}, {5, 300, 5, 0},   {300, 5, 4, 0},     {150, 150, 149, 0},
        {130, 190, 0, 0},   {257, 258, 200, 4}, {310, 312, 310, 0}, {400, 333, 333, 2},
    };
    for (const auto& [R, C, r, zero_every] : shapes) {
        rng.seed(uint32_t(R * 1000 + C));  // the same matrices for every instruction set
        const Matrix A = random_matrix(R, C, r, zero_every);
        const auto want = nullspace_reference(A);
        ASSERT_EQ(want.size(), C - r) << R << "×" << C << " rank " << r;
        ASSERT_EQ(nullspace(A), want) << R << "×" << C << " rank " << r;
    }
}

// Pivots far apart: whole panels of free columns (zero and repeated columns), and a pivot row
// that has to be swapped up from the bottom in every panel.
TEST_P(PerIsa, NullspaceMatchesReferenceOnStructuredColumns) {
    const std::size_t R = 150, C = 300;
    Matrix A = random_matrix(R, C, 120, 3);
    for (auto& row : A) {
        for (std::size_t c = 64; c < 140; ++c) row[c] = 0;
        for (std::size_t c = 200; c < 260; ++c) row[c] = row[c - 50];
    }
    for (std::size_t c = 0; c < C; ++c) A.back()[c] = c % 64 == 0 ? 1 : 0;
    EXPECT_EQ(nullspace(A), nullspace_reference(A));
}

// Later rows shorter (read as zeros) or longer (ignored) than row 0, entries above 255.
TEST_P(PerIsa, NullspaceMatchesReferenceOnRaggedRows) {
    Matrix A = random_matrix(100, 140, 90, 0);
    for (std::size_t r = 0; r < A.size(); ++r) {
        if (r % 3 == 1) A[r].resize(70 + r % 50);
        if (r % 3 == 2) A[r].resize(200, 7);
        for (auto& x : A[r]) x += 256 * int32_t(r % 5) - 512;
    }
    EXPECT_EQ(nullspace(A), nullspace_reference(A));
}

// Points with y = 0, at infinity, coordinates above 255, ys and at_infinity shorter than xs;
// monomial lists of the decoder's shape and odd ones (negative members, exponents past 255).
TEST_P(PerIsa, BuildInterpMatchesReference) {
    const std::tuple<int32_t, int32_t, int32_t, int32_t> params[] = {
        {1, 0, 5, 1}, {2, 1, 9, 3}, {3, 2, 14, 4}, {5, 3, 30, 7}, {7, 4, 40, 8}};
    for (const auto& [m, Ly, LQ, w] : params) {
        rng.seed(uint32_t(m * 100 + LQ));
        MonomialList mon = monomial_list(Ly, LQ, w);
        if (m == 3) mon.insert(mon.end(), {{-1, 0}, {300, 1}, {70000, 2}, {5, -2}, {2, 2}});
        const std::size_t P = 40;
        Poly xs(P), ys(P - (m == 2 ? 3 : 0));
        std::vector<bool> inf(P - (m == 5 ? 4 : 0));
        for (auto& x : xs) x = int32_t(rng() % 600);
        for (auto& y : ys) y = rng() % 4 == 0 ? 0 : int32_t(rng() % 300);
        for (std::size_t p = 0; p < inf.size(); ++p) inf[p] = rng() % 5 == 0;
        const Matrix want = build_interp_reference(xs, ys, inf, m, mon, Ly);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(build_interp(xs, ys, inf, m, mon, Ly), want) << "m " << m << " Ly " << Ly;
    }
}

// The byte form the decoder interpolates with, against the reference rows byte for byte: m = 1
// to 4, points at infinity (with Ly below m − 1, so some of their rows are skipped), ys and
// at_infinity shorter than xs, and monomials that break the runs of consecutive powers of x
// (negative members, x-powers beyond the column count, exponents past 255, repeats).
TEST_P(PerIsa, BuildInterpBytesMatchesReference) {
    // m, Ly, LQ, w, missing ys, missing at_infinity, odd monomials
    const std::tuple<int32_t, int32_t, int32_t, int32_t, std::size_t, std::size_t, bool> cases[] = {
        {1, 0, 5, 1, 0, 0, false},  {1, 2, 8, 2, 5, 0, true},   {2, 0, 6, 1, 0, 3, false},
        {2, 3, 20, 3, 0, 0, true},  {3, 1, 12, 4, 7, 7, false}, {3, 5, 40, 5, 0, 0, true},
        {4, 2, 30, 6, 0, 0, false}, {4, 7, 90, 9, 2, 9, true},  {4, 3, 600, 100, 0, 0, false},
    };
    for (const auto& [m, Ly, LQ, w, ys_short, inf_short, odd] : cases) {
        rng.seed(uint32_t(m * 1000 + LQ));
        MonomialList mon = monomial_list(Ly, LQ, w);
        if (odd) {
            const std::size_t at = mon.size() / 2;
            mon.insert(mon.begin() + std::ptrdiff_t(at), {{-3, 1}, {4, -1}, {3, 1}, {3, 1}});
            mon.insert(mon.end(), {{100000, 0}, {700, Ly}, {256, 1}, {2, 300}, {1, 0}});
        }
        const std::size_t P = 37;
        Poly xs(P), ys(P - ys_short);
        std::vector<bool> inf(P - inf_short);
        for (auto& x : xs) x = int32_t(rng() % 600) - 50;
        for (auto& y : ys) y = rng() % 4 == 0 ? 0 : int32_t(rng() % 300);
        for (std::size_t p = 0; p < inf.size(); ++p) inf[p] = rng() % 3 == 0;
        const Matrix want = build_interp_reference(xs, ys, inf, m, mon, Ly);
        const ByteMatrix got = build_interp_bytes(xs, ys, inf, m, mon, Ly);
        ASSERT_EQ(got.rows, want.size()) << "m " << m << " LQ " << LQ;
        ASSERT_EQ(got.cols, mon.size()) << "m " << m << " LQ " << LQ;
        ASSERT_EQ(got.a.size(), got.rows * got.cols);
        for (std::size_t r = 0; r < got.rows; ++r)
            for (std::size_t c = 0; c < got.cols; ++c)
                ASSERT_EQ(got.a[r * got.cols + c], want[r][c])
                    << "m " << m << " LQ " << LQ << " row " << r << " column " << c;
    }
}

// No rows at all: every point at infinity with Ly < 0, no points, m = 0, no monomials.
TEST_P(PerIsa, BuildInterpBytesWithoutRowsIsEmpty) {
    const MonomialList mon{{0, 0}, {1, 0}};
    const Poly xs{3, 5};
    const std::vector<bool> inf{true, true};
    for (const auto& B : {build_interp_bytes(xs, {}, inf, 2, mon, -1),
                          build_interp_bytes({}, {}, {}, 2, mon, 1),
                          build_interp_bytes(xs, {}, {}, 0, mon, 1),
                          build_interp_bytes(xs, {}, {}, 2, {}, 1)}) {
        EXPECT_EQ(B.rows, 0u);
        EXPECT_TRUE(B.a.empty());
    }
}

// The elimination on a byte matrix, as the decoder calls it, against the reference: rank
// deficient and full, with some all-zero rows, and rows of no columns.
TEST_P(PerIsa, NullspaceBytesMatchesReference) {
    const std::tuple<std::size_t, std::size_t, std::size_t> shapes[] = {
        {1, 1, 0}, {3, 5, 2}, {90, 116, 90}, {200, 129, 100}, {130, 190, 0}, {310, 312, 305}};
    for (const auto& [R, C, r] : shapes) {
        rng.seed(uint32_t(R * 31 + C));
        const Matrix A = random_matrix(R, C, r, 3);
        ASSERT_EQ(nullspace_bytes(to_bytes(A)), nullspace_reference(A)) << R << "×" << C;
    }
    EXPECT_TRUE(nullspace_bytes(ByteMatrix{4, 0, {}}).empty());
    EXPECT_TRUE(nullspace_bytes(ByteMatrix{}).empty());
}
