// Kötter's iteration with a multiplicity per point.
//
// Legend: C the interpolation cost (Σ m(m + 1)/2 linear conditions), L the largest power of y,
// D a (1, k − 1)-weighted degree, g_0 … g_L Kötter's basis, T a basis polynomial's table of
// Hasse derivatives D_{a,b} at the current point, x0 = α^p, y0 = v·w_p, all in the field F.
#include <algorithm>
#include <cstring>

#include "common/interrupt.hpp"
#include "kv_interp.hpp"
#include "gf/field.hpp"
#include "gf/fold.hpp"
#include "gf/row_axpy.hpp"

namespace rsl {
namespace {

// A basis polynomial: L + 1 rows of x-coefficients (row r multiplies y^r), cap bytes apart,
// row r non-zero only below len[r]; its leading term is of weighted degree wdeg in row lead.
struct Basis {
    std::vector<uint8_t> c;
    std::vector<std::size_t> len;
    int64_t wdeg;
    int32_t lead;
    std::vector<uint8_t> T;
};

bool below(const Basis& a, const Basis& b) {
    return a.wdeg != b.wdeg ? a.wdeg < b.wdeg : a.lead < b.lead;
}

// The number of monomials x^i·y^j with i + j·(k − 1) ≤ D.
int64_t monomials_within(int64_t D, int64_t k1) {
    int64_t count = 0;
    for (int64_t j = 0; j * k1 <= D; ++j) count += D - j * k1 + 1;
    return count;
}

// T[a·m + b] = D_{a,b} g at (x0, y0) for a + b < m. Lucas's theorem: C(i, a) is odd exactly
// when i's bits cover a's, which for a < classes depends on i mod classes alone, so the sums
// S[ρ] of g_i·x0^i over i ≡ ρ give every x-derivative of a row at once. The row folded onto
// 32 coefficients (r mod x^32 + x0^32, vectorised) leaves 32 products to take for them.
// The field's kernels: its tables and the row product and fold of the active instruction set.
struct Kernels {
    const Field& F;
    FieldAxpyKernels axpy;
    FieldFold32 fold_in;
    void one(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) const {
        axpy.one(*F.tables, dst, src, f, len);
    }
    void fold(const uint8_t* r, std::size_t len, uint8_t c, uint8_t* out) const {
        fold_in(*F.tables, r, len, c, out);
    }
};

void taylor(Basis& g, int32_t L, std::size_t cap, unsigned lx, uint8_t y0, int32_t m,
            const Kernels& K) {
    const Field& F = K.F;
    const auto M = static_cast<std::size_t>(m);
    std::size_t classes = 1;
    while (classes < M) classes <<= 1;
    g.T.assign(M * M, 0);
    std::vector<uint8_t> h(M);
    const uint8_t c32 = F.exp[(32 * lx) % F.q1];
    for (int32_t r = 0; r <= L; ++r) {
        const uint8_t* row = g.c.data() + static_cast<std::size_t>(r) * cap;
        const std::size_t len = g.len[static_cast<std::size_t>(r)];
        if (len == 0) continue;
        uint8_t folded[32];
        K.fold(row, len, c32, folded);
        uint8_t S[16] = {};
        for (unsigned i = 0; i < 32; ++i)
            if (folded[i] != 0) S[i & (classes - 1)] ^= F.exp[F.log[folded[i]] + (i * lx) % F.q1];
        for (std::size_t a = 0; a < M; ++a) {
            uint8_t s = 0;
            for (std::size_t rho = 0; rho < classes; ++rho)
                if ((rho & a) == a) s ^= S[rho];
            // x0^(−a) turns Σ C(i, a) g_i x0^i into Σ C(i, a) g_i x0^(i − a).
            h[a] = s == 0 ? 0 : F.exp[F.log[s] + (F.q1 - (a * lx) % F.q1)];
        }
        // D_{a,b} gathers C(r, b)·y0^(r − b) times row r's D_a.
        for (int32_t b = 0; b < m && b <= r; ++b) {
            if ((r & b) != b) continue;
            uint8_t yp = 1;
            for (int32_t i = b; i < r; ++i) yp = F.mul(yp, y0);
            if (yp == 0) continue;
            for (std::size_t a = 0; a + static_cast<std::size_t>(b) < M; ++a)
                g.T[a * M + static_cast<std::size_t>(b)] ^= F.mul(yp, h[a]);
        }
    }
}

// The basis's shape: powers of y up to L, weight k1 = k − 1 of y, cap bytes a row.
struct Layout {
    int32_t L;
    int64_t k1;
    std::size_t cap;
};

// g_r = y^r, r = 0 … L: the module of all polynomials before any condition.
std::vector<Basis> initial_basis(const Layout& lay) {
    std::vector<Basis> g(static_cast<std::size_t>(lay.L) + 1);
    for (int32_t r = 0; r <= lay.L; ++r) {
        Basis& b = g[static_cast<std::size_t>(r)];
        const auto ur = static_cast<std::size_t>(r);
        b.c.assign(static_cast<std::size_t>(lay.L + 1) * lay.cap, 0);
        b.len.assign(static_cast<std::size_t>(lay.L) + 1, 0);
        b.c[ur * lay.cap] = 1;
        b.len[ur] = 1;
        b.wdeg = r * lay.k1;
        b.lead = r;
    }
    return g;
}

// g ← (x + x0)·g, row by row, and its table with it: D_{a,b}((x + x0)·g) = D_{a−1,b}(g).
void times_x_plus(Basis& g, const Layout& lay, uint8_t x0, std::size_t M, const Kernels& K,
                  std::vector<uint8_t>& scratch) {
    for (int32_t r = 0; r <= lay.L; ++r) {
        const auto ur = static_cast<std::size_t>(r);
        const std::size_t l = g.len[ur];
        if (l == 0) continue;
        uint8_t* row = g.c.data() + ur * lay.cap;
        std::memcpy(scratch.data(), row, l);
        std::memmove(row + 1, row, l);
        row[0] = 0;
        K.one(row, scratch.data(), x0, l);
        g.len[ur] = l + 1;
    }
    ++g.wdeg;
    std::memmove(g.T.data() + M, g.T.data(), M * (M - 1));
    std::fill_n(g.T.data(), M, uint8_t{0});
}

// Kötter's iteration over the conditions D_{a,b} Q(x0, y0) = 0, a + b < m, by a then b: the
// g_j of least leading term among those with D_{a,b} g_j ≠ 0 clears the others' (their leading
// terms stay) and is then multiplied by x + x0, which meets this condition and keeps every
// earlier one, at this point and the others.
void meet_point(std::vector<Basis>& g, const Layout& lay, unsigned lx, uint8_t y0, int32_t m,
                const Kernels& K, std::vector<uint8_t>& scratch) {
    const auto M = static_cast<std::size_t>(m);
    for (Basis& b : g) taylor(b, lay.L, lay.cap, lx, y0, m, K);
    for (std::size_t a = 0; a < M; ++a) {
        for (std::size_t s = a * M; s < a * M + (M - a); ++s) {
            Basis* j = nullptr;
            for (Basis& b : g)
                if (b.T[s] != 0 && (j == nullptr || below(b, *j))) j = &b;
            if (j == nullptr) continue;
            const uint8_t inv = K.F.inv(j->T[s]);
            for (Basis& b : g) {
                if (&b == j || b.T[s] == 0) continue;
                const uint8_t f = K.F.mul(b.T[s], inv);
                for (std::size_t r = 0; r <= static_cast<std::size_t>(lay.L); ++r) {
                    if (j->len[r] == 0) continue;
                    K.one(b.c.data() + r * lay.cap, j->c.data() + r * lay.cap, f, j->len[r]);
                    b.len[r] = std::max(b.len[r], j->len[r]);
                }
                K.one(b.T.data(), j->T.data(), f, M * M);
            }
            times_x_plus(*j, lay, K.F.pow[lx], M, K, scratch);
        }
    }
}

// The basis polynomial of least leading term, row by row, divided by the power of x common to
// its rows (x = 0 is no point, so that factor has no y-roots to give), trailing zero rows off.
Rows least_polynomial(const std::vector<Basis>& g, const Layout& lay) {
    const Basis& best = *std::min_element(g.begin(), g.end(), below);
    Rows Q(static_cast<std::size_t>(lay.L) + 1);
    std::size_t shift = lay.cap;
    for (std::size_t r = 0; r < Q.size(); ++r) {
        const uint8_t* row = best.c.data() + r * lay.cap;
        Q[r].assign(row, row + best.len[r]);
        while (!Q[r].empty() && Q[r].back() == 0) Q[r].pop_back();
        const auto nz = std::find_if(Q[r].begin(), Q[r].end(), [](uint8_t c) { return c != 0; });
        if (nz != Q[r].end()) shift = std::min(shift, static_cast<std::size_t>(nz - Q[r].begin()));
    }
    for (auto& row : Q) {
        const auto cut = static_cast<std::ptrdiff_t>(std::min(shift, row.size()));
        row.erase(row.begin(), row.begin() + cut);
    }
    while (!Q.empty() && Q.back().empty()) Q.pop_back();
    return Q;
}

}  // namespace

Rows kv_interpolation(int32_t k, const std::vector<KvPoint>& points, int32_t max_y,
                      const std::vector<unsigned>& wlog, const Field& F) {
    const int64_t k1 = k - 1;
    int64_t C = 0;
    for (const KvPoint& pt : points) C += int64_t{pt.m} * (pt.m + 1) / 2;
    int64_t D = 0;
    while (monomials_within(D, k1) <= C) ++D;
    const Layout lay{static_cast<int32_t>(std::clamp<int64_t>(D / k1, 1, max_y)), k1,
                     static_cast<std::size_t>(C) + 2};
    std::vector<Basis> g = initial_basis(lay);
    const Kernels K{F, field_axpy_variants.active(), field_fold32_variants.active()};
    std::vector<uint8_t> scratch(lay.cap);
    InterruptPoll poll;
    for (const KvPoint& pt : points) {
        const auto p = static_cast<std::size_t>(pt.p);
        const uint8_t y0 = pt.v == 0 ? 0 : F.exp[F.log[pt.v] + wlog[p]];
        meet_point(g, lay, static_cast<unsigned>(pt.p), y0, pt.m, K, scratch);
        // Each of the point's constraints updates every polynomial's cap bytes.
        poll.add(static_cast<int64_t>(g.size() * lay.cap) * pt.m * (pt.m + 1) / 2);
    }
    return least_polynomial(g, lay);
}

}  // namespace rsl
