// Interpolation matrix: row (p, i, j) holds the (i, j)-th Hasse derivative of every monomial at
// point p, so A·v = 0 says Q vanishes with multiplicity m at every point.
//
// The derivative of x^X·y^Y at (x, y) is [C(X, i) odd]·x^(X−i) · [C(Y, j) odd]·y^(Y−j). In the
// decoder's monomial lists the monomials of one power of y have consecutive powers of x (a run),
// so over a run a row is one factor times a slice of the point's table
//   d_i[X] = [C(X, i) odd]·x^(X−i):
// a row is a few vector products written onto zeros (the nullspace's row kernels), not one
// lookup per entry. The matrix is one flat zeroed array: most of its entries stay 0, and rows of
// int32 (four times the bytes, one allocation each) cost more than all the products.
#include <algorithm>

#include "common/dispatch.hpp"
#include "common/interrupt.hpp"
#include "gf/mul_tables.hpp"
#include "gf/row_axpy.hpp"
#include "interp/interp.hpp"
#include "slots.hpp"

namespace rsl {
namespace {

// Monomials k0 .. k0 + len − 1 are x^X·y^Y for X = X0 .. X0 + len − 1.
struct Run {
    uint32_t k0, len;
    int32_t X0, Y;
};

// Monomials with 0 <= X <= N and Y >= 0 go into runs, so the tables d_i stay within N + 1 bytes;
// one with X > N is a stray, done entry by entry. A negative member survives no derivative
// (X >= i >= 0, and Y >= j or Y = Ly − j >= 0, fail), so its column stays 0.
struct Layout {
    std::vector<Run> runs;
    std::vector<std::pair<uint32_t, Monomial>> strays;
    int32_t Xr = -1;  // largest X in a run
};

Layout layout(const MonomialList& mon) {
    Layout L;
    const auto N = static_cast<int64_t>(mon.size());
    for (std::size_t k = 0; k < mon.size(); ++k) {
        const auto [X, Y] = mon[k];
        if (X < 0 || Y < 0) continue;
        if (X > N) {
            L.strays.push_back({uint32_t(k), mon[k]});
            continue;
        }
        L.Xr = std::max(L.Xr, X);
        if (!L.runs.empty()) {
            Run& r = L.runs.back();
            if (r.Y == Y && r.k0 + r.len == k && r.X0 + int32_t(r.len) == X) {
                ++r.len;
                continue;
            }
        }
        L.runs.push_back({uint32_t(k), 1, X, Y});
    }
    return L;
}

bool odd_binomial(int32_t n, int32_t i) { return n >= i && (n & i) == i; }

ByteMatrix build_interp_bytes_fast(const Poly& xs, const Poly& ys,
                                   const std::vector<bool>& at_infinity, int32_t m,
                                   const MonomialList& monomials, int32_t Ly) {
    const std::size_t P = xs.size(), N = monomials.size();
    // No rows to make: the tables would be built for nothing.
    if (N == 0 || P == 0 || m <= 0) return {};
    check_matrix_size(P, m, N);
    const std::size_t R = interp_row_count(P, at_infinity, m, Ly);
    if (R == 0) return {};

    int32_t Xmax = 0, Ymax = 0;
    for (const auto& [X, Y] : monomials) Xmax = std::max(Xmax, X), Ymax = std::max(Ymax, Y);
    const Layout L = layout(monomials);
    const auto one = axpy_variants.active().one;
    const auto& mul = gf_mul_tables.mul;

    std::vector<uint8_t> xpow(std::min(Xmax, 255) + 1), ypow(std::min(Ymax, 255) + 1);
    std::vector<uint8_t> d(std::size_t(L.Xr + 1));
    ByteMatrix A{R, N, std::vector<uint8_t>(R * N, 0)};
    uint8_t* row = A.a.data();
    InterruptPoll poll;
    for (std::size_t p = 0; p < P; ++p) {
        // ys or at_infinity shorter than xs: a missing entry is a finite point with y = 0.
        const bool infinite = p < at_infinity.size() && at_infinity[p];
        if (infinite && Ly < 0) continue;  // no rows
        fill_powers(xpow, xs[p]);
        if (!infinite) fill_powers(ypow, p < ys.size() ? ys[p] : 0);
        for (int32_t i = 0; i < m; ++i) {
            for (int32_t X = 0; X <= L.Xr && i <= L.Xr; ++X)
                d[X] = odd_binomial(X, i) ? xpow[pow_index(X - i)] : 0;
            for (int32_t j = 0; j < m - i; ++j) {
                if (infinite && j > Ly) continue;  // no row at all
                poll.add(static_cast<int64_t>(N));
                if (i <= L.Xr) {  // else d_i is all zero
                    for (const Run& r : L.runs) {
                        // At infinity the row is that of y^Ly·Q(x, 1/y) at y = 0.
                        if (infinite && r.Y == Ly - j)
                            std::copy_n(&d[r.X0], r.len, row + r.k0);
                        else if (!infinite && odd_binomial(r.Y, j))
                            one(row + r.k0, &d[r.X0], ypow[pow_index(r.Y - j)], r.len);
                    }
                }
                for (const auto& [k, XY] : L.strays) {
                    const auto [X, Y] = XY;
                    if (!odd_binomial(X, i)) continue;
                    if (infinite && Y == Ly - j)
                        row[k] = xpow[pow_index(X - i)];
                    else if (!infinite && odd_binomial(Y, j))
                        row[k] = mul[ypow[pow_index(Y - j)]][xpow[pow_index(X - i)]];
                }
                row += N;
            }
        }
    }
    return A;
}

ByteMatrix build_interp_bytes_reference(const Poly& xs, const Poly& ys,
                                        const std::vector<bool>& at_infinity, int32_t m,
                                        const MonomialList& monomials, int32_t Ly) {
    return to_bytes(build_interp_reference(xs, ys, at_infinity, m, monomials, Ly));
}

Matrix build_interp_fast(const Poly& xs, const Poly& ys, const std::vector<bool>& at_infinity,
                         int32_t m, const MonomialList& monomials, int32_t Ly) {
    return to_matrix(build_interp_bytes_fast(xs, ys, at_infinity, m, monomials, Ly));
}

using BuildBytes = ByteMatrix (*)(const Poly&, const Poly&, const std::vector<bool>&, int32_t,
                                  const MonomialList&, int32_t);
using Build = Matrix (*)(const Poly&, const Poly&, const std::vector<bool>&, int32_t,
                         const MonomialList&, int32_t);

constinit const Variants<BuildBytes> build_interp_bytes_variants(
    {.reference = build_interp_bytes_reference, .scalar = build_interp_bytes_fast});
constinit const Variants<Build> build_interp_variants(
    {.reference = build_interp_reference, .scalar = build_interp_fast});

}  // namespace

ByteMatrix build_interp_bytes(const Poly& xs, const Poly& ys,
                              const std::vector<bool>& at_infinity, int32_t m,
                              const MonomialList& monomials, int32_t Ly) {
    return build_interp_bytes_variants.active()(xs, ys, at_infinity, m, monomials, Ly);
}

Matrix build_interp(const Poly& xs, const Poly& ys, const std::vector<bool>& at_infinity,
                    int32_t m, const MonomialList& monomials, int32_t Ly) {
    return build_interp_variants.active()(xs, ys, at_infinity, m, monomials, Ly);
}

}  // namespace rsl
