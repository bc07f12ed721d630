// Interpolation matrix: row (p, i, j) holds the (i, j)-th Hasse derivative of every monomial at
// point p, so A·v = 0 says Q vanishes with multiplicity m at every point.
//
// In characteristic 2 the Hasse derivative D_x^i D_y^j of x^X·y^Y is
// C(X, i)·C(Y, j)·x^(X−i)·y^(Y−j), and by Lucas's theorem C(X, i) is odd iff (X AND i) = i.
#include <algorithm>
#include <new>

#include "common/checked.hpp"
#include "gf/gf.hpp"
#include "interp/interp.hpp"

namespace rsl {
namespace {

// A monomial that survives one derivative order, with its exponents after differentiation
// already reduced to a power-table index (see pow_index).
struct Term {
    uint32_t k;
    uint8_t ex, ey;
};
// One slot per derivative order (i, j), i + j < m, in row order: by i, then j.
using Slots = std::vector<std::vector<Term>>;

// a^e for a != 0 depends on e mod 255 only, and 0^e is 0 for e >= 1; so powers up to 255 suffice
// whatever the exponents, and a monomial of degree 2^31 needs no 2 GB power table.
uint8_t pow_index(int32_t e) { return static_cast<uint8_t>(e <= 255 ? e : (e - 1) % 255 + 1); }

void fill_powers(std::vector<uint8_t>& pw, int32_t a) {
    const uint8_t b = low_byte(a);
    pw[0] = 1;
    for (std::size_t e = 1; e < pw.size(); ++e) pw[e] = gf_mul(pw[e - 1], b);
}

// Rows are P·m(m+1)/2 at most, each of N entries; refuse an absurd matrix before building the
// O(m²) index tables or any row. A row also costs ~100 bytes of its own (native and Python),
// so it counts as at least 32 entries.
void check_matrix_size(std::size_t P, int32_t m, std::size_t N) {
    const __int128 M = m;
    const __int128 rows = M * (M + 1) / 2 * P;
    if (rows * std::max<std::size_t>(N, 32) > max_entries) throw std::bad_alloc();
}

// Finite slot (i, j): X >= i, Y >= j, C(X, i) and C(Y, j) odd.
// Infinite slot (i, j), j <= Ly: Y = Ly − j, X >= i, C(X, i) odd; y^Ly·Q(x, 1/y) at y = 0.
void build_slots(const MonomialList& mon, int32_t m, int32_t Ly, Slots& fin, Slots& inf) {
    const std::size_t slots = std::size_t(m) * (std::size_t(m) + 1) / 2;
    fin.assign(slots, {});
    inf.assign(slots, {});
    std::size_t s = 0;
    for (int32_t i = 0; i < m; ++i) {
        for (int32_t j = 0; j < m - i; ++j, ++s) {
            auto& f = fin[s];
            auto& g = inf[s];
            for (std::size_t k = 0; k < mon.size(); ++k) {
                const auto [X, Y] = mon[k];
                if (X < i || (X & i) != i) continue;
                const uint8_t ex = pow_index(X - i);
                if (Y >= j && (Y & j) == j) f.push_back({uint32_t(k), ex, pow_index(Y - j)});
                if (j <= Ly && Y == Ly - j) g.push_back({uint32_t(k), ex, 0});
            }
        }
    }
}

}  // namespace

Matrix build_interp(const Poly& xs, const Poly& ys, const std::vector<bool>& at_infinity,
                    int32_t m, const MonomialList& monomials, int32_t Ly) {
    const std::size_t P = xs.size(), N = monomials.size();
    // No rows to make: the index tables would be built for nothing.
    if (N == 0 || P == 0 || m <= 0) return {};
    check_matrix_size(P, m, N);

    int32_t Xmax = 0, Ymax = 0;
    for (const auto& [X, Y] : monomials) Xmax = std::max(Xmax, X), Ymax = std::max(Ymax, Y);
    Slots fin, inf;
    build_slots(monomials, m, Ly, fin, inf);

    std::vector<uint8_t> xpow(std::min(Xmax, 255) + 1), ypow(std::min(Ymax, 255) + 1);
    std::vector<int32_t> row(N);
    Matrix A;
    A.reserve(P * (std::size_t(m) * (std::size_t(m) + 1) / 2));
    for (std::size_t p = 0; p < P; ++p) {
        // ys or at_infinity shorter than xs: a missing entry is a finite point with y = 0.
        const bool infinite = p < at_infinity.size() && at_infinity[p];
        fill_powers(xpow, xs[p]);
        if (!infinite) fill_powers(ypow, p < ys.size() ? ys[p] : 0);
        std::size_t s = 0;
        for (int32_t i = 0; i < m; ++i) {
            for (int32_t j = 0; j < m - i; ++j, ++s) {
                if (infinite && j > Ly) continue;  // no row at all
                std::fill(row.begin(), row.end(), 0);
                if (infinite) {
                    for (const Term& t : inf[s]) row[t.k] = xpow[t.ex];
                } else {
                    for (const Term& t : fin[s]) row[t.k] = gf_mul(xpow[t.ex], ypow[t.ey]);
                }
                A.push_back(row);
            }
        }
    }
    return A;
}

}  // namespace rsl
