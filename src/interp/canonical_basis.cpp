// From the module basis to the nullspace basis the dense elimination gives.
//
// The free columns of the reduced matrix are exactly the positions where the solutions end
// (the last non-zero entries of the vectors of V), and the canonical vector of free column f
// is the solution with 1 at f and 0 at every other free column. So it is the reduced row
// echelon form of any basis of V with the column order reversed, pivots there being last
// entries here: V's basis x^a·g_i goes in reversed, and comes out reversed again.
#include <algorithm>
#include <stdexcept>

#include "common/checked.hpp"
#include "echelon.hpp"
#include "kotter.hpp"

namespace rsl {

std::size_t module_dim(const ModuleBasis& G, const Support& S) {
    std::size_t dim = 0;
    for (std::size_t i = 0; i < G.g.size(); ++i)
        dim += S.len[std::size_t(G.pos[i])] - std::size_t(G.deg[i]);  // LQ − wdeg(g_i) + 1
    return dim;
}

KernelBasis canonical_basis(const ModuleBasis& G, const Support& S, std::size_t limit,
                            const Field& F) {
    const std::size_t nu = S.nu;
    const std::size_t dim = module_dim(G, S);
    // Every row of the matrix vanishes on the whole support: no row survives the dropping of
    // zero rows, and the nullspace of no rows is empty.
    if (dim == 0 || dim == nu) return {};
    checked_alloc(static_cast<int64_t>(dim) * static_cast<int64_t>(nu));

    // Row r of A: one x^a·g_i, column c for monomial nu − 1 − c.
    std::vector<uint8_t> A(dim * nu, 0);
    std::size_t r = 0;
    for (std::size_t i = 0; i < G.g.size(); ++i) {
        const std::size_t shifts = S.len[std::size_t(G.pos[i])] - std::size_t(G.deg[i]);
        for (std::size_t a = 0; a < shifts; ++a, ++r) {
            uint8_t* row = &A[r * nu];
            for (int32_t Y = 0; Y <= S.Ly; ++Y) {
                const std::size_t off = S.off[std::size_t(Y)], len = S.len[std::size_t(Y)];
                // wdeg(x^a·g_i) ≤ LQ: the coefficients pushed past the row's end are zero.
                for (std::size_t X = 0; X + a < len; ++X)
                    row[nu - 1 - (off + X + a)] = G.g[i][off + X];
            }
        }
    }
    // The default field keeps its reference variant; any other is eliminated blocked.
    const auto pivots = &F == &default_field() ? eliminate(A, dim, nu)
                                               : eliminate_blocked(A, dim, nu, F);
    // The x^a·g_i are independent (distinct leading terms).
    if (pivots.size() != dim) throw std::logic_error("structured interpolation: dependent basis");

    std::vector<bool> is_pivot(nu, false);
    for (const std::size_t c : pivots) is_pivot[c] = true;
    KernelBasis K;
    K.dim = dim;
    // Increasing free column f = decreasing reversed pivot column: the last rows first.
    for (std::size_t k = dim; k-- > 0 && K.Ns.size() < limit;) {
        std::vector<int32_t> v(nu, 0);
        v[nu - 1 - pivots[k]] = 1;
        for (std::size_t c = 0; c < nu; ++c)
            if (!is_pivot[c]) v[nu - 1 - c] = A[k * nu + c];
        K.Ns.push_back(std::move(v));
    }
    return K;
}

}  // namespace rsl
