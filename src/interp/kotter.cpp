// Kötter's iterative interpolation. Per constraint D, with discrepancies Δ_i = D(g_i): the g_j
// of least leading term among those with Δ_j ≠ 0 becomes (x + x0)·g_j, and every other g_i
// with Δ_i ≠ 0 becomes g_i + (Δ_i/Δ_j)·g_j, which keeps its leading term. Both satisfy D and
// every constraint before it: D_{a,b}((x + x0)·g) = D_{a−1,b}(g), taken earlier at this point.
//
// At multiplicity 1 a point has one constraint, Q(x0, y0) = 0 (Q_Ly(x0) = 0 at infinity): a
// value of g that (x + x0)·g multiplies by (x_q + x0) at every point q, and that the update
// g_i + f·g_j takes as it takes g. So each g_i carries its values E_i at every point through
// the iteration, and a discrepancy is read rather than computed. At m = 2, 3 the Taylor table
// is one dot product of g per derivative D_{a,b} with the values of D_{a,b} of every monomial
// at the point, made once per point. Past that, folds (taylor.cpp) cost less than m(m + 1)/2
// passes over g.
//
// Legend: x0 the point's x, T_i the Taylor table of g_i at the point (taylor.cpp), fold the
// least power of two ≥ m.
#include <algorithm>
#include <cstring>

#include "common/interrupt.hpp"
#include "kotter.hpp"
#include "row_ops.hpp"

namespace rsl {
namespace {

// g_i as the iteration carries it: its bytes, its leading position and x-degree, and its
// Taylor table at the current point.
struct Live {
    std::vector<uint8_t> g;
    int32_t pos;
    int64_t deg;
    std::vector<uint8_t> T;
    std::vector<uint8_t> E;  // at m = 1, g's value at every point
};

// Weighted degree, ties broken by the power of y: the module order of the Gröbner basis.
bool below(const Live& a, const Live& b, int64_t w) {
    const int64_t da = a.deg + w * a.pos, db = b.deg + w * b.pos;
    return da != db ? da < db : a.pos < b.pos;
}

// Row Y of g holds x^X with X + w·Y ≤ wdeg(g): every monomial is at most the leading term.
void row_widths(const Live& L, const Support& S, std::vector<std::size_t>& width) {
    for (int32_t Y = 0; Y <= S.Ly; ++Y) {
        const int64_t l = L.deg + S.w * (L.pos - Y) + 1;
        width[std::size_t(Y)] = std::size_t(std::clamp<int64_t>(l, 0, int64_t(S.len[Y])));
    }
}

// One past g's last entry that can be non-zero: the end of its highest row that is not empty.
std::size_t extent(const Live& L, const Support& S) {
    for (int32_t Y = S.Ly; Y >= 0; --Y) {
        const int64_t l = L.deg + S.w * (L.pos - Y) + 1;
        if (l > 0) return S.off[std::size_t(Y)] + std::min(std::size_t(l), S.len[std::size_t(Y)]);
    }
    return 0;
}

// Where g's entries can be non-zero, as few long segments: a row's segment is rounded up to
// whole 32-byte blocks (the bytes after a row's width are zero up to the next row, and the
// polynomials are padded) and merged with the next when they meet, so the row kernels run at
// full width without scalar tails.
using Segments = std::vector<std::pair<std::size_t, std::size_t>>;  // (start, length)
constexpr std::size_t block = 32;

void segments_of(const std::vector<std::size_t>& width, const Support& S, Segments& seg) {
    seg.clear();
    for (int32_t Y = 0; Y <= S.Ly; ++Y) {
        const std::size_t l = width[std::size_t(Y)], s = S.off[std::size_t(Y)];
        if (l == 0) continue;
        if (!seg.empty() && seg.back().first + seg.back().second >= s) {
            seg.back().second = s + l - seg.back().first;
        } else {
            seg.push_back({s, l});
        }
        seg.back().second = (seg.back().second + block - 1) / block * block;
    }
}

// g ← (x + x0)·g. Shifting the whole layout by one entry shifts every row by one power of x:
// wdeg(g) < LQ, so each row's last entry is zero and nothing crosses into the next row. Between
// the segments g is zero, so the one pass over their whole span is exact there too.
template <class Ops>
void times_x_plus(std::vector<uint8_t>& g, const Segments& seg, uint8_t x0, const Ops& K) {
    if (seg.empty()) return;
    const std::size_t s0 = seg.front().first, e = seg.back().first + seg.back().second;
    K.shift(g.data() + s0, x0, e - s0);
}

// What one run of the iteration works in, sized once for its support: row widths, the pivot's
// segments, the update's destinations (coefficients, and values at m = 1) and factors, the
// fold's rows, the points' x and their sums with the current one, and the derivatives' values
// (a row of `stride` bytes for each (a, b) in `pairs`) with their powers.
struct Workspace {
    explicit Workspace(const Support& S)
        : width(std::size_t(S.Ly) + 1), stride((S.nu + 63) / 64 * 64) {}
    std::vector<std::size_t> width;
    Segments seg;
    std::vector<uint8_t*> dst, dstE;
    std::vector<uint8_t> f, folds, xpow, px, dx;
    std::size_t stride;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<uint8_t> VD, xd, ypow, c, u;
};

// pw[e] = a^e for e < pw.size() (0^0 = 1), from the logarithms: no product waits for the one
// before it.
void powers(uint8_t a, const Field& F, std::vector<uint8_t>& pw) {
    if (pw.empty()) return;
    std::fill(pw.begin(), pw.end(), uint8_t{0});
    pw[0] = 1;
    if (a == 0) return;
    const uint32_t l = F.log[a];
    for (uint32_t e = 1, le = l; e < pw.size(); ++e, le = le + l >= F.q1 ? le + l - F.q1 : le + l)
        pw[e] = F.exp[le];
}

// Row i of VD holds D_{a,b}(x^X·y^Y) = C(X, a)·C(Y, b)·x0^(X−a)·y0^(Y−b) at the point for
// every monomial of the support, (a, b) = pairs[i] with a + b < m; at infinity D_a(x^X) on row
// Ly − b alone (D_a of Q_{Ly−b}), and no pair with b > Ly. C(X, a) is odd iff the bits of a lie
// within X (Lucas). In the dot kernel's own form; a row's bytes past the support stay zero.
template <class Ops>
void derivative_values(uint8_t x0, uint8_t y0, bool infinite, int32_t m, const Support& S,
                       const Field& F, Workspace& ws, const Ops& K) {
    ws.pairs.clear();
    for (int32_t a = 0; a < m; ++a)
        for (int32_t b = 0; a + b < m; ++b)
            if (!infinite || b <= S.Ly) ws.pairs.emplace_back(a, b);
    const std::size_t X1 = *std::max_element(S.len.begin(), S.len.end());
    ws.xpow.resize(X1);
    powers(x0, F, ws.xpow);
    ws.xd.assign(std::size_t(m) * X1, 0);
    for (std::size_t a = 0; a < std::size_t(m); ++a)
        for (std::size_t X = a; X < X1; ++X)
            if ((X & a) == a) ws.xd[a * X1 + X] = ws.xpow[X - a];
    const std::size_t rows = std::size_t(S.Ly) + 1;
    ws.ypow.resize(rows);
    powers(y0, F, ws.ypow);
    ws.c.resize(rows);
    ws.VD.resize(std::max(ws.VD.size(), ws.pairs.size() * ws.stride));
    for (std::size_t i = 0; i < ws.pairs.size(); ++i) {
        const auto [a, b] = ws.pairs[i];
        for (int32_t Y = 0; Y <= S.Ly; ++Y)
            ws.c[std::size_t(Y)] = infinite ? uint8_t(Y == S.Ly - b)
                                   : Y >= b && (Y & b) == b ? ws.ypow[std::size_t(Y - b)]
                                                            : uint8_t{0};
        K.scaled(&ws.VD[i * ws.stride], S.off.data(), S.len.data(), ws.c.data(), rows,
                 &ws.xd[std::size_t(a) * X1]);
    }
}

// The constraints of point p, in the matrix's row order (by a, then b).
template <class Ops>
void interpolate_point(std::vector<Live>& live, std::size_t p, uint8_t x0, uint8_t y0,
                       bool infinite, int32_t m, const Support& S, const Field& F, const Ops& K,
                       Workspace& ws, WorkBound& work) {
    const std::size_t M = std::size_t(m);
    const std::size_t later = ws.px.size() - p - 1;  // points after p, whose values E keeps
    if (m == 1) {
        for (Live& L : live) L.T.assign(1, L.E[p]);
    } else if (m <= K.taylor_by_dots) {
        derivative_values(x0, y0, infinite, m, S, F, ws, K);
        ws.u.resize(ws.pairs.size());
        for (Live& L : live) {
            K.dots(L.g.data(), extent(L, S), ws.VD.data(), ws.stride, ws.pairs.size(),
                   ws.u.data());
            L.T.assign(M * M, 0);
            for (std::size_t i = 0; i < ws.pairs.size(); ++i)
                L.T[std::size_t(ws.pairs[i].first) * M + std::size_t(ws.pairs[i].second)] =
                    ws.u[i];
        }
    } else {
        const InterpPoint pt = interp_point(x0, y0, infinite, m, F, S.Ly);
        for (Live& L : live) {
            row_widths(L, S, ws.width);
            L.T.resize(M * M);
            taylor_table(L.g.data(), ws.width, S, pt, m, L.T.data(), K, ws.folds);
        }
    }
    work.add(static_cast<int64_t>(live.size() * S.nu * M));  // the tables: m passes or so
    for (int32_t a = 0; a < m; ++a) {
        for (int32_t b = 0; a + b < m; ++b) {
            if (infinite && b > S.Ly) continue;  // no such row
            const std::size_t s = std::size_t(a) * M + std::size_t(b);
            Live* j = nullptr;
            for (Live& L : live)
                if (L.T[s] != 0 && (j == nullptr || below(L, *j, S.w))) j = &L;
            if (j == nullptr) continue;
            const uint8_t inv = K.inv(j->T[s]);
            row_widths(*j, S, ws.width);
            segments_of(ws.width, S, ws.seg);
            ws.dst.clear();
            ws.dstE.clear();
            ws.f.clear();
            for (Live& L : live) {
                if (&L == j || L.T[s] == 0) continue;
                ws.dst.push_back(L.g.data());
                if (m == 1) ws.dstE.push_back(L.E.data() + p + 1);
                ws.f.push_back(K.mul(L.T[s], inv));
                // At m = 1 the point has no later constraint to read the table; a table of a
                // few bytes (m ≤ 4) costs less through the product table than through a row
                // kernel, a larger one more.
                if (m > 4) {
                    K.one(L.T.data(), j->T.data(), ws.f.back(), M * M);
                } else if (m > 1) {
                    const uint8_t* times_f = K.mul_row(ws.f.back());
                    for (std::size_t e = 0; e < M * M; ++e) L.T[e] ^= times_f[j->T[e]];
                }
            }
            std::size_t at = 0;  // the destinations point at entry `at` of their rows
            std::size_t span = 0;
            for (const auto& [start, len] : ws.seg) {
                for (uint8_t*& d : ws.dst) d += start - at;
                at = start;
                span += len;
                K.fan(ws.dst.data(), ws.f.data(), ws.dst.size(), j->g.data() + start, len);
            }
            work.add(static_cast<int64_t>((ws.dst.size() + 1) * (span + M * M)));
            if (m == 1) K.fan(ws.dstE.data(), ws.f.data(), ws.dstE.size(), &j->E[p + 1], later);
            if (j->deg + S.w * j->pos >= S.LQ) {
                // (x + x0)·g_j would pass LQ, and leading terms never come down again.
                live.erase(live.begin() + (j - live.data()));
                continue;
            }
            times_x_plus(j->g, ws.seg, x0, K);
            ++j->deg;
            if (m == 1) {
                // Through local pointers: stores into a vector's bytes could otherwise change
                // the vectors themselves, for all the compiler knows, and the loop would not
                // vectorise.
                const uint8_t* px = ws.px.data() + p + 1;
                uint8_t* dx = ws.dx.data() + p + 1;
                for (std::size_t q = 0; q < later; ++q) dx[q] = px[q] ^ x0;
                K.times(&j->E[p + 1], dx, later);
            }
            // D_{a,b}((x + x0)·g) = D_{a−1,b}(g), and 0 for a = 0.
            std::memmove(j->T.data() + M, j->T.data(), M * (M - 1));
            std::fill_n(j->T.data(), M, uint8_t{0});
        }
    }
}

template <class Ops>
ModuleBasis kotter_with(const Poly& xs, const Poly& ys, const std::vector<bool>& at_infinity,
                        int32_t m, const Support& S, const Field& F, const Ops& K,
                        double max_work) {
    // ys or at_infinity shorter than xs: a missing entry is a finite point with y = 0.
    const std::size_t n = xs.size();
    Workspace ws(S);
    ws.px.resize(n);
    ws.dx.resize(n);
    std::vector<uint8_t> py(n, 0), infinite(n, 0);
    for (std::size_t p = 0; p < n; ++p) {
        ws.px[p] = static_cast<uint8_t>(xs[p]);
        infinite[p] = p < at_infinity.size() && at_infinity[p];
        if (!infinite[p] && p < ys.size()) py[p] = static_cast<uint8_t>(ys[p]);
    }
    // y^Y's values: y_p^Y at a finite point (0^0 = 1), [Y = Ly] at infinity.
    std::vector<uint8_t> y_power(n, 1);
    std::vector<Live> live;
    for (int32_t Y = 0; Y <= S.Ly; ++Y) {
        if (m == 1 && Y > 0) K.times(y_power.data(), py.data(), n);
        if (S.len[std::size_t(Y)] == 0) continue;  // y^Y itself lies above LQ
        Live L{std::vector<uint8_t>(S.nu + 2 * block, 0), Y, 0, {}, {}};
        L.g[S.off[std::size_t(Y)]] = 1;
        if (m == 1) {
            L.E = y_power;
            for (std::size_t p = 0; p < n; ++p)
                if (infinite[p]) L.E[p] = Y == S.Ly;
        }
        live.push_back(std::move(L));
    }
    WorkBound work(max_work, "interpolation");
    for (std::size_t p = 0; p < n && m > 0 && !live.empty(); ++p)
        interpolate_point(live, p, ws.px[p], py[p], infinite[p] != 0, m, S, F, K, ws, work);
    ModuleBasis G;
    for (Live& L : live) {
        G.g.push_back(std::move(L.g));
        G.pos.push_back(L.pos);
        G.deg.push_back(L.deg);
    }
    return G;
}

}  // namespace

ModuleBasis kotter_interpolate(const Poly& xs, const Poly& ys,
                               const std::vector<bool>& at_infinity, int32_t m,
                               const Support& S, const Field& F, double max_work) {
    if (&F == &default_field())
        return kotter_with(xs, ys, at_infinity, m, S, F, DefaultRowOps{}, max_work);
    return kotter_with(xs, ys, at_infinity, m, S, F, FieldRowOps(F), max_work);
}

}  // namespace rsl
