// Structured interpolation: the nullspace of the interpolation matrix found through the module
// of polynomials that vanish at the points, instead of by eliminating the matrix.
//
// Every constraint of the matrix (a Hasse derivative D_{a,b} at a finite point, or D_a of
// Q_{Ly−b} at a point at infinity) is a linear functional on Q(x, y) = Σ_Y Q_Y(x)·y^Y whose
// kernel, taken with the constraints before it at the same point, is closed under
// multiplication by x. Kötter's iteration keeps a Gröbner basis g_0 … g_Ly of that module for
// the (1, w)-weighted order, ties broken by the power of y; by the predictable-degree property
// the solutions with weighted degree ≤ LQ (the monomial list's support) are spanned by the
// x^a·g_i with a ≤ LQ − wdeg(g_i).
//
// Legend: Ly/LQ/w the degree bounds, m the multiplicity, nu the number of monomials, pos the
// leading position (power of y) of a basis polynomial, deg the x-degree of its leading term.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "gf/field.hpp"
#include "interp/interp.hpp"

namespace rsl {

// The monomial list as rows: power of y Y holds x^0 … x^(len[Y]−1) at entries off[Y] … .
struct Support {
    std::size_t nu = 0;
    int32_t Ly = -1;
    int64_t LQ = 0, w = 0;
    std::vector<std::size_t> off, len;
};

// The rows of monomial_list(Ly, LQ, w) with len[Y] = max(0, LQ − w·Y + 1) in exact arithmetic,
// or nothing when the list is not that (it wrapped, or was never of that shape).
std::optional<Support> weighted_support(const MonomialList& monomials, int32_t Ly, int32_t LQ,
                                        int32_t w);

// The basis polynomials of weighted degree ≤ LQ, each in the monomial list's layout (nu bytes,
// then zero padding for the row kernels' whole blocks); the others can never come back below
// LQ, so they are dropped as soon as they rise above it.
struct ModuleBasis {
    std::vector<std::vector<uint8_t>> g;
    std::vector<int32_t> pos;
    std::vector<int64_t> deg;
};

// One interpolation point as the iteration uses it: x0^e for e < fold (fold the least power of
// two ≥ m), c = x0^W (W = max(32, fold)), the Hasse derivatives D[a·W + X] = D_a(x^X) at x0 =
// C(X, a)·x0^(X−a) for a < m and X < W, and y0^e for e ≤ min(max(Ly, fold − 1), 255) (finite
// points only; the Taylor tables read no higher power), in the field F whose α has order q1.
struct InterpPoint {
    uint8_t x0 = 0, c = 0;
    bool infinite = false;
    int32_t q1 = 255;
    std::vector<uint8_t> xpow, ypow, D;
    // In the default field with W = 32: row a of D as its multiples (gf/row_dot.hpp, 256 bytes
    // a row), which every polynomial's derivatives at the point are read against.
    std::vector<uint8_t> Dx;
};
InterpPoint interp_point(uint8_t x0, uint8_t y0, bool infinite, int32_t m,
                         const Field& F = default_field(), int32_t Ly = 255);

// T[a·m + b] = D_{a,b} g at the point, a + b < m (at infinity D_a of g_{Ly−b}, b ≤ Ly; other
// entries 0). g's row Y is zero from entry width[Y] on.
// K is the kernel set of the point's field (row_ops.hpp); scratch its working space.
template <class Ops>
void taylor_table(const uint8_t* g, const std::vector<std::size_t>& width, const Support& S,
                  const InterpPoint& pt, int32_t m, uint8_t* T, const Ops& K,
                  std::vector<uint8_t>& scratch);

// Kötter's iteration over every point and every constraint, in the matrix's row order, in F
// (the points' coordinates are elements of F). It asks the interrupt hook about once a
// millisecond and throws WorkBoundPassed past max_work units (a basis byte updated is one).
ModuleBasis kotter_interpolate(const Poly& xs, const Poly& ys,
                               const std::vector<bool>& at_infinity, int32_t m,
                               const Support& S, const Field& F = default_field(),
                               double max_work = std::numeric_limits<double>::infinity());

// The dimension of the solutions on the support: Σ LQ − wdeg(g_i) + 1 over the basis.
std::size_t module_dim(const ModuleBasis& G, const Support& S);

// The canonical basis of the matrix's nullspace: its first `limit` vectors, and how many there
// are in all.
KernelBasis canonical_basis(const ModuleBasis& G, const Support& S, std::size_t limit,
                            const Field& F = default_field());

}  // namespace rsl
