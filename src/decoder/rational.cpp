// Rational reconstruction of a truncated series, and its roots as the complete path needs them.
//
// Legend: s the series (K coefficients), A_i and R_i the remainders of the extended Euclidean
// algorithm on x^K and s, U_i their cofactors: R_i ≡ U_i·s (mod x^K) at every step.
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "decoder/list_complete.hpp"
#include "gf/gf.hpp"
#include "roots/roots.hpp"

namespace rsl {

std::optional<FractionPair> rational_reconstruction(const Poly& s, int32_t a, int32_t b,
                                                    const Field& F) {
    if (a < 0 || b < 0) return std::nullopt;
    Poly A(s.size() + 1, 0);  // x^K
    A.back() = 1;
    Poly R = poly_trim(s), U_prev{0}, U{1};
    // deg R falls at every division, so the loop ends; R = 0 has degree −1 <= b.
    while (poly_deg(R) > b) {
        auto [q, r] = poly_divmod(std::move(A), R, F);
        Poly U_new = poly_add(U_prev, poly_mul(q, U, F));
        A = std::move(R);
        R = std::move(r);
        U_prev = std::move(U);
        U = std::move(U_new);
    }
    if (poly_deg(U) > a || U[0] == 0) return std::nullopt;
    const uint8_t inv = F.inv(static_cast<uint8_t>(U[0]));
    return FractionPair{.lambda = poly_scale(U, inv, F), .beta = poly_scale(R, inv, F)};
}

namespace {

// Whether a is a simple root of the slice c (c(a) = 0): c'(a) = Σ_{j odd} c_j·a^(j−1) ≠ 0.
bool simple_root(const Poly& c, int32_t a, const Field& F) {
    uint8_t d = 0, p = 1;  // p = a^(j−1) for odd j
    const auto a2 = F.mul(static_cast<uint8_t>(a), static_cast<uint8_t>(a));
    for (std::size_t j = 1; j < c.size(); j += 2, p = F.mul(p, a2))
        d ^= F.mul(static_cast<uint8_t>(c[j]), p);
    return d != 0;
}

// The one series root of Q through a simple root a of Q(0, y), to K coefficients: Newton's
// f ← f + Q(x, f)/Q_y(x, f) (characteristic 2) doubles the precision and never stalls, since
// Q_y(0, a) ≠ 0.
Poly lift_simple(const BiPoly& Q, int32_t a, int32_t K, WorkMeter& meter, const Field& F) {
    Poly f{a};
    for (int64_t p = 1; p < K;) {
        p = std::min<int64_t>(2 * p, K);
        const auto n = static_cast<int32_t>(p);
        f.resize(static_cast<std::size_t>(p), 0);
        const Poly R = bipoly_subst_trunc(Q, f, n, meter, F);
        if (poly_all_zero(R)) continue;
        const Poly D = bipoly_dy_trunc(Q, f, n, meter, F);
        meter.charge(double(n) * n);
        f = poly_add(f, poly_mul_trunc(R, series_inverse(D, n, meter, F), n, F));
    }
    f.resize(static_cast<std::size_t>(K), 0);
    return f;
}

}  // namespace

std::vector<Poly> all_series_roots(const BiPoly& Q, int32_t K, const Field& F,
                                   double max_work) {
    // Q and Q / x^v have the same roots; only the latter has Q(0, y) != 0, which bounds the
    // search by deg_y Q instead of letting its first level try every element of the field.
    std::size_t v = std::numeric_limits<std::size_t>::max();
    std::size_t rows = 0;
    for (std::size_t j = 0; j < Q.size(); ++j) {
        const auto nz = std::find_if(Q[j].begin(), Q[j].end(), [](int32_t c) { return c != 0; });
        if (nz == Q[j].end()) continue;
        v = std::min(v, static_cast<std::size_t>(nz - Q[j].begin()));
        rows = j + 1;
    }
    if (rows == 0 || K <= 0) return {};  // Q = 0: no interpolation polynomial
    BiPoly R;
    R.reserve(rows);
    for (std::size_t j = 0; j < rows; ++j)
        R.push_back(Q[j].size() > v ? poly_trim(Poly(Q[j].begin() + static_cast<std::ptrdiff_t>(v),
                                                      Q[j].end()))
                                    : Poly{0});

    // The Roth–Ruckenstein search, except that a simple root of a node's Q(0, y) continues
    // as exactly one series, which Newton's iteration finds at a fraction of a transform per
    // coefficient; only multiple roots are searched further. The children of a root of
    // multiplicity μ have deg_y <= μ, so at most deg_y Q series come out.
    struct Node {
        BiPoly Q;
        Poly prefix;
    };
    WorkMeter meter(max_work);
    std::vector<Poly> found;
    std::vector<Node> stack;
    stack.push_back({std::move(R), {}});
    while (!stack.empty()) {
        const Node node = std::move(stack.back());
        stack.pop_back();
        const auto depth = static_cast<int32_t>(node.prefix.size());
        const Poly c = constant_slice(node.Q);
        for (const int32_t a : slice_roots(c, F)) {
            Poly f = node.prefix;
            if (simple_root(c, a, F)) {
                const Poly tail = lift_simple(node.Q, a, K - depth, meter, F);
                f.insert(f.end(), tail.begin(), tail.end());
                found.push_back(std::move(f));
                continue;
            }
            f.push_back(a);
            if (depth + 1 < K) {
                double held = 0;
                for (const Poly& row : node.Q) held += double(row.size());
                meter.charge(double(node.Q.size()) * held);
                BiPoly C = rr_transform(node.Q, a, F);
                if (!C.empty()) {
                    stack.push_back({std::move(C), std::move(f)});
                    continue;
                }
            }
            f.resize(static_cast<std::size_t>(K), 0);  // a root exactly, or K coefficients
            found.push_back(std::move(f));
        }
    }
    return series_without_repeats(std::move(found));
}

}  // namespace rsl
