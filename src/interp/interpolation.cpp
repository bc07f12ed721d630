// The decoder's interpolation stage: structured when the support has the weighted shape the
// structured method relies on, dense otherwise or when a test or benchmark asks for it.
#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "common/cpu.hpp"
#include "kotter.hpp"
#include "slots.hpp"

namespace rsl {
namespace {

// Written only by force_interpolation (tests, benchmarks, and the batch module's private
// switch that benchmarks compare against); atomic, since batch threads read it.
std::atomic<Interpolation> forced{Interpolation::structured};

// Larger multiplicities would need Taylor tables beyond the folds of taylor.cpp; the decoder
// stays far below (m(m + 1)/2 ≤ 2000).
constexpr int32_t max_structured_m = 128;
constexpr int32_t max_structured_Ly = 1 << 16;

}  // namespace

Interpolation active_interpolation() { return forced.load(std::memory_order_relaxed); }
void force_interpolation(Interpolation how) { forced.store(how, std::memory_order_relaxed); }

std::optional<Support> weighted_support(const MonomialList& monomials, int32_t Ly, int32_t LQ,
                                        int32_t w) {
    Support S;
    S.nu = monomials.size();
    S.Ly = Ly;
    S.LQ = LQ;
    S.w = w;
    std::size_t k = 0;
    // The decoder's Ly is a few dozen; a support with 2^16 empty rows is not its shape.
    if (Ly > max_structured_Ly) return std::nullopt;
    for (int64_t Y = 0; Y <= Ly; ++Y) {
        const int64_t len = std::max<int64_t>(0, S.LQ - S.w * Y + 1);
        if (static_cast<uint64_t>(len) > S.nu - k) return std::nullopt;
        S.off.push_back(k);
        S.len.push_back(std::size_t(len));
        for (int64_t X = 0; X < len; ++X, ++k)
            if (monomials[k] != Monomial{int32_t(X), int32_t(Y)}) return std::nullopt;
    }
    if (k != S.nu) return std::nullopt;
    return S;
}

Interpolated interpolation_nullspace(const Poly& xs, const Poly& ys,
                                     const std::vector<bool>& at_infinity, int32_t m,
                                     const MonomialList& monomials, int32_t Ly, int32_t LQ,
                                     int32_t w, std::size_t limit, const Field& F) {
    Interpolated I;
    const bool other_field = &F != &default_field();
    const std::size_t nu = monomials.size();
    I.rows = nu == 0 || xs.empty() || m <= 0 ? 0 : interp_row_count(xs.size(), at_infinity, m, Ly);
    // The matrix is built in the default field only: any other field takes the structured
    // path whatever was forced, and a support it cannot take is refused.
    if ((other_field || active_interpolation() == Interpolation::structured) &&
        m <= max_structured_m) {
        if (const auto S = weighted_support(monomials, Ly, LQ, w)) {
            I.structured = true;
            I.basis = canonical_basis(kotter_interpolate(xs, ys, at_infinity, m, *S, F), *S,
                                      limit, F);
            return I;
        }
    }
    if (other_field)
        throw std::invalid_argument("interpolation outside GF(256) needs a weighted support");
    ByteMatrix M = build_interp_bytes(xs, ys, at_infinity, m, monomials, Ly);
    I.rows = M.rows;
    Matrix Ns = nullspace_bytes(drop_zero_rows(std::move(M)));
    I.basis.dim = Ns.size();
    if (Ns.size() > limit) Ns.resize(limit);
    I.basis.Ns = std::move(Ns);
    return I;
}

std::vector<int32_t> some_interpolant(const Poly& xs, const Poly& ys,
                                      const std::vector<bool>& at_infinity, int32_t m,
                                      const MonomialList& monomials, int32_t Ly, int32_t LQ,
                                      int32_t w, const Field& F, double max_work) {
    const bool other_field = &F != &default_field();
    if ((other_field || active_interpolation() == Interpolation::structured) &&
        m <= max_structured_m && !xs.empty() && m > 0) {
        if (const auto S = weighted_support(monomials, Ly, LQ, w)) {
            const ModuleBasis G = kotter_interpolate(xs, ys, at_infinity, m, *S, F, max_work);
            // As the canonical basis counts: when every monomial is a solution no row of the
            // matrix survives, and the nullspace of no rows is empty.
            const std::size_t dim = module_dim(G, *S);
            if (dim == 0 || dim == S->nu) return {};
            std::size_t best = 0;
            for (std::size_t i = 1; i < G.g.size(); ++i)
                if (G.deg[i] + S->w * G.pos[i] < G.deg[best] + S->w * G.pos[best]) best = i;
            return {G.g[best].begin(), G.g[best].begin() + static_cast<std::ptrdiff_t>(S->nu)};
        }
    }
    Interpolated I = interpolation_nullspace(xs, ys, at_infinity, m, monomials, Ly, LQ, w, 1, F);
    if (I.basis.Ns.empty()) return {};
    return std::move(I.basis.Ns[0]);
}

}  // namespace rsl
