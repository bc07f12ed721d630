// The Hasse derivatives of a polynomial at one point, every order at once: what Kötter's
// iteration reads its discrepancies from, so that within a point they cost a few bytes each.
//
// D_a of r(x) at x0, for a < fold (a power of two), depends only on r mod (x + x0)^fold, and
// (x + x0)^fold = x^fold + x0^fold in characteristic 2: Horner's rule in c = x0^fold folds r to
// h[s] = Σ_t r[s + fold·t]·c^t, and D_a r(x0) = Σ_{s ≥ a, C(s, a) odd} h[s]·x0^(s−a).
// Then D_{a,b} Q(x0, y0) = Σ_{Y ≥ b, C(Y, b) odd} y0^(Y−b)·D_a Q_Y(x0).
#include <algorithm>

#include "gf/mul_tables.hpp"
#include "interp/kotter.hpp"
#include "interp/slots.hpp"

namespace rsl {

InterpPoint interp_point(uint8_t x0, uint8_t y0, bool infinite, int32_t m) {
    std::size_t fold = 1;
    while (fold < std::size_t(std::max(m, 1))) fold *= 2;
    InterpPoint pt;
    pt.x0 = x0;
    pt.infinite = infinite;
    pt.xpow.resize(fold + 1);
    fill_powers(pt.xpow, x0);
    pt.c = pt.xpow[fold];
    pt.xpow.pop_back();
    if (!infinite) {
        pt.ypow.resize(256);
        fill_powers(pt.ypow, y0);
    }
    return pt;
}

namespace {

// u[a] = D_a r(x0) for a < m, r of length l.
void hasse_x(const uint8_t* r, std::size_t l, const InterpPoint& pt, int32_t m, uint8_t* u) {
    const std::size_t fold = pt.xpow.size();
    uint8_t h[256] = {};
    if (l <= fold) {
        std::copy_n(r, l, h);
    } else {
        const uint8_t* cb = gf_mul_tables.mul[pt.c];
        std::size_t t0 = (l - 1) / fold * fold;
        std::copy_n(r + t0, l - t0, h);
        while (t0 > 0) {
            t0 -= fold;
            for (std::size_t s = 0; s < fold; ++s) h[s] = cb[h[s]] ^ r[t0 + s];
        }
    }
    const std::size_t top = std::min(l, fold);
    for (int32_t a = 0; a < m; ++a) {
        uint8_t acc = 0;
        for (std::size_t s = std::size_t(a); s < top; ++s)
            if ((s & std::size_t(a)) == std::size_t(a))
                acc ^= gf_mul_tables.mul[h[s]][pt.xpow[s - std::size_t(a)]];
        u[a] = acc;
    }
}

}  // namespace

void taylor_table(const uint8_t* g, const std::vector<std::size_t>& width, const Support& S,
                  const InterpPoint& pt, int32_t m, uint8_t* T) {
    const std::size_t M = std::size_t(m);
    std::fill_n(T, M * M, uint8_t{0});
    uint8_t u[256];
    for (int32_t Y = 0; Y <= S.Ly; ++Y) {
        const std::size_t l = width[std::size_t(Y)];
        if (l == 0) continue;
        hasse_x(g + S.off[std::size_t(Y)], l, pt, m, u);
        if (pt.infinite) {
            const int32_t b = S.Ly - Y;  // the coefficient of z^b in Σ Q_Y(x)·z^(Ly−Y)
            for (int32_t a = 0; a + b < m; ++a) T[std::size_t(a) * M + std::size_t(b)] = u[a];
            continue;
        }
        for (int32_t b = 0; b < m && b <= Y; ++b) {
            if ((Y & b) != b) continue;
            const uint8_t* yb = gf_mul_tables.mul[pt.ypow[pow_index(Y - b)]];
            for (int32_t a = 0; a + b < m; ++a) T[std::size_t(a) * M + std::size_t(b)] ^= yb[u[a]];
        }
    }
}

}  // namespace rsl
