// The Hasse derivatives of a polynomial at one point, every order at once: what Kötter's
// iteration reads its discrepancies from, so that within a point they cost a few bytes each.
//
// D_a of r(x) at x0, for a < W (a power of two), depends only on r mod (x + x0)^W, and
// (x + x0)^W = x^W + x0^W in characteristic 2: Horner's rule in x0^W folds r to W coefficients
// h[s] = Σ_t r[s + W·t]·x0^(W·t), and D_a r(x0) = Σ_{s ≥ a, C(s, a) odd} h[s]·x0^(s−a), the dot
// product of h with the point's table of D_a(x^s), s < W. Folding is linear, so the rows of Q
// are folded first (W = max(32, fold) coefficients, 32 at a time by the fold kernel), combined
// in y as the derivative in y asks (one pass of the block kernel over the folded rows),
//   D_{a,b} Q(x0, y0) = D_a [Σ_{Y ≥ b, C(Y, b) odd} y0^(Y−b)·Q_Y](x0),
// and only then differentiated: m times per polynomial, not once per row.
#include <algorithm>

#include "kotter.hpp"
#include "row_ops.hpp"
#include "slots.hpp"

namespace rsl {

InterpPoint interp_point(uint8_t x0, uint8_t y0, bool infinite, int32_t m, const Field& F,
                         int32_t Ly) {
    std::size_t fold = 1;
    while (fold < std::size_t(std::max(m, 1))) fold *= 2;
    const std::size_t W = std::max<std::size_t>(32, fold);
    InterpPoint pt;
    pt.x0 = x0;
    pt.infinite = infinite;
    pt.q1 = static_cast<int32_t>(F.q1);
    std::vector<uint8_t> pw(W + 1);
    fill_powers(pw, x0, F);
    pt.c = pw[W];
    pt.xpow.assign(pw.begin(), pw.begin() + std::ptrdiff_t(fold));
    // C(X, a) is odd iff the bits of a lie within X (Lucas).
    const std::size_t M = std::size_t(std::max(m, 1));
    pt.D.assign(M * W, 0);
    for (std::size_t a = 0; a < M; ++a)
        for (std::size_t X = a; X < W; ++X)
            if ((X & a) == a) pt.D[a * W + X] = pw[X - a];
    if (W == 32 && &F == &default_field()) {
        pt.Dx.resize(M * 256);
        for (std::size_t a = 0; a < M; ++a) row_multiples32(&pt.D[a * W], &pt.Dx[a * 256]);
    }
    if (!infinite) {
        // 256 powers for every point were a sixth of a long code's interpolation at m ≤ 3.
        const std::size_t rows = std::size_t(std::max(Ly, 0)) + 1;
        pt.ypow.resize(std::min<std::size_t>(256, std::max(rows, fold)));
        fill_powers(pt.ypow, y0, F);
    }
    return pt;
}

namespace {

// h = r mod (x^W + x0^W), W = max(32, fold) coefficients.
template <class Ops>
void fold_row(const uint8_t* r, std::size_t l, const InterpPoint& pt, const Ops& K, uint8_t* h) {
    const std::size_t W = std::max<std::size_t>(32, pt.xpow.size());
    if (W == 32) return K.fold32(r, l, pt.c, h);
    const uint8_t* cb = K.mul_row(pt.c);
    std::fill_n(h, W, uint8_t{0});
    std::size_t t0 = l / W * W;
    std::copy(r + t0, r + l, h);
    while (t0 > 0) {
        t0 -= W;
        for (std::size_t s = 0; s < W; ++s) h[s] = cb[h[s]] ^ r[t0 + s];
    }
}

// u[a] = D_a A(x0) for a < n, A of W coefficients.
template <class Ops>
void derivatives(const uint8_t* A, const InterpPoint& pt, int32_t n, uint8_t* u, const Ops& K) {
    if constexpr (requires { K.dots32(A, A, 0, u); }) {
        if (!pt.Dx.empty()) return K.dots32(A, pt.Dx.data(), std::size_t(n), u);
    }
    const std::size_t W = std::max<std::size_t>(32, pt.xpow.size());
    for (int32_t a = 0; a < n; ++a) u[a] = K.dot(A, &pt.D[std::size_t(a) * W], W);
}

}  // namespace

template <class Ops>
void taylor_table(const uint8_t* g, const std::vector<std::size_t>& width, const Support& S,
                  const InterpPoint& pt, int32_t m, uint8_t* T, const Ops& K,
                  std::vector<uint8_t>& scratch) {
    const std::size_t M = std::size_t(m), W = std::max<std::size_t>(32, pt.xpow.size());
    std::fill_n(T, M * M, uint8_t{0});
    const std::size_t rows = std::size_t(S.Ly) + 1;
    std::vector<uint8_t>& acc = scratch;
    acc.assign((rows + 1) * W + rows, 0);
    uint8_t* A = acc.data() + rows * W;  // the combination in y
    uint8_t* c = A + W;                  // its factors, one per row
    uint8_t u[256];
    for (int32_t Y = 0; Y <= S.Ly; ++Y) {
        const std::size_t l = width[std::size_t(Y)];
        if (l > 0) fold_row(g + S.off[std::size_t(Y)], l, pt, K, &acc[std::size_t(Y) * W]);
    }
    for (int32_t b = 0; b < m; ++b) {
        if (pt.infinite) {
            // The coefficient of z^b in Σ Q_Y(x)·z^(Ly−Y).
            if (b > S.Ly) break;
            derivatives(&acc[std::size_t(S.Ly - b) * W], pt, m - b, u, K);
        } else {
            // D_b in y at y0: Σ_Y C(Y, b)·y0^(Y−b)·Q_Y, C(Y, b) odd iff the bits of b lie
            // within Y; the folded rows are one block of stride W.
            const auto ub = std::size_t(b);
            for (std::size_t Y = 0; Y < rows; ++Y)
                c[Y] = width[Y] > 0 && Y >= ub && (Y & ub) == ub
                           ? pt.ypow[pow_index(int32_t(Y - ub), pt.q1)]
                           : 0;
            std::fill_n(A, W, uint8_t{0});
            K.block(A, acc.data(), W, c, rows, W);
            derivatives(A, pt, m - b, u, K);
        }
        for (int32_t a = 0; a + b < m; ++a) T[std::size_t(a) * M + std::size_t(b)] = u[a];
    }
}

template void taylor_table(const uint8_t*, const std::vector<std::size_t>&, const Support&,
                           const InterpPoint&, int32_t, uint8_t*, const DefaultRowOps&,
                           std::vector<uint8_t>&);
template void taylor_table(const uint8_t*, const std::vector<std::size_t>&, const Support&,
                           const InterpPoint&, int32_t, uint8_t*, const FieldRowOps&,
                           std::vector<uint8_t>&);

}  // namespace rsl
