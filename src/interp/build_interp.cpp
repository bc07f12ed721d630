// Interpolation matrix: row (p, i, j) holds the (i, j)-th Hasse derivative of every monomial at
// point p, so A·v = 0 says Q vanishes with multiplicity m at every point.
//
// Most entries are 0: each row is made in place (allocated zeroed, then one product-table
// lookup per surviving monomial) instead of in a scratch row that is cleared and copied. The
// zeroed rows themselves (4N bytes each, on fresh pages) are most of what remains.
#include <algorithm>

#include "common/cpu.hpp"
#include "interp/interp.hpp"
#include "interp/mul_tables.hpp"
#include "interp/slots.hpp"

namespace rsl {

Matrix build_interp(const Poly& xs, const Poly& ys, const std::vector<bool>& at_infinity,
                    int32_t m, const MonomialList& monomials, int32_t Ly) {
    if (active_isa() == Isa::reference)
        return build_interp_reference(xs, ys, at_infinity, m, monomials, Ly);
    const std::size_t P = xs.size(), N = monomials.size();
    // No rows to make: the index tables would be built for nothing.
    if (N == 0 || P == 0 || m <= 0) return {};
    check_matrix_size(P, m, N);

    int32_t Xmax = 0, Ymax = 0;
    for (const auto& [X, Y] : monomials) Xmax = std::max(Xmax, X), Ymax = std::max(Ymax, Y);
    Slots fin, inf;
    build_slots(monomials, m, Ly, fin, inf);

    std::vector<uint8_t> xpow(std::min(Xmax, 255) + 1), ypow(std::min(Ymax, 255) + 1);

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
                auto& row = A.emplace_back(N, 0);
                if (infinite) {
                    for (const Term& t : inf[s]) row[t.k] = xpow[t.ex];
                } else {
                    for (const Term& t : fin[s])
                        row[t.k] = gf_mul_tables.mul[ypow[t.ey]][xpow[t.ex]];
                }
            }
        }
    }
    return A;
}

}  // namespace rsl
