// Interpolation matrix, the straightforward way: row (p, i, j) holds the (i, j)-th Hasse
// derivative of every monomial at point p, built in a scratch row that is cleared and copied
// for every row, one log/antilog product per entry.
#include <algorithm>

#include "common/interrupt.hpp"
#include "gf/gf.hpp"
#include "interp/interp.hpp"
#include "slots.hpp"

namespace rsl {

Matrix build_interp_reference(const Poly& xs, const Poly& ys,
                              const std::vector<bool>& at_infinity, int32_t m,
                              const MonomialList& monomials, int32_t Ly) {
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
    InterruptPoll poll;
    for (std::size_t p = 0; p < P; ++p) {
        // ys or at_infinity shorter than xs: a missing entry is a finite point with y = 0.
        const bool infinite = p < at_infinity.size() && at_infinity[p];
        fill_powers(xpow, xs[p]);
        if (!infinite) fill_powers(ypow, p < ys.size() ? ys[p] : 0);
        std::size_t s = 0;
        for (int32_t i = 0; i < m; ++i) {
            for (int32_t j = 0; j < m - i; ++j, ++s) {
                if (infinite && j > Ly) continue;  // no row at all
                poll.add(static_cast<int64_t>(N));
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
