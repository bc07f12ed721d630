// The interpolation stage of the list decoder: the support of Q(x, y), the linear system that
// makes Q vanish with multiplicity m at every point, its nullspace, and Q from a solution.
//
// Legend: Ly = highest power of y, LQ = (1, w)-weighted degree bound, w = weight of y,
// m = multiplicity, a monomial (X, Y) stands for x^X·y^Y.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "gf/field.hpp"
#include "poly/poly.hpp"

namespace rsl {

using Monomial = std::pair<int32_t, int32_t>;  // (power of x, power of y)
using MonomialList = std::vector<Monomial>;    // by power of y, then power of x
using Matrix = std::vector<std::vector<int32_t>>;

// A matrix of field elements held natively: rows × cols bytes, row-major, a[r·cols + c].
struct ByteMatrix {
    std::size_t rows = 0, cols = 0;
    std::vector<uint8_t> a;
};

// x^j·y^i for i = 0..Ly, j = 0..LQ − w·i (32-bit), in that order.
MonomialList monomial_list(int32_t Ly, int32_t LQ, int32_t w);
// The length of that list, counted without building it (any arguments: it cannot overflow).
int64_t monomial_count(int32_t Ly, int32_t LQ, int32_t w);

// One row per point and Hasse-derivative order (i, j), i + j < m; one column per monomial.
Matrix build_interp(const Poly& xs, const Poly& ys, const std::vector<bool>& at_infinity,
                    int32_t m, const MonomialList& monomials, int32_t Ly);
// The same matrix as bytes, every row written straight into one flat array: what the decoder
// interpolates with (build_interp is this and a widening to int32); its reference is the
// reference's rows narrowed to bytes. No rows (no points, m <= 0, ...): 0 × 0.
ByteMatrix build_interp_bytes(const Poly& xs, const Poly& ys,
                              const std::vector<bool>& at_infinity, int32_t m,
                              const MonomialList& monomials, int32_t Ly);
// The same matrix built the straightforward way (a scratch row and a copy per row, one
// log/antilog product per entry): the anchor build_interp is tested and measured against.
Matrix build_interp_reference(const Poly& xs, const Poly& ys, const std::vector<bool>& at_infinity,
                              int32_t m, const MonomialList& monomials, int32_t Ly);

// The canonical basis of {v : A·v = 0}: one vector per free column of the reduced row echelon
// form, in increasing order of that column.
// Blocked elimination with the row kernels of active_isa().
Matrix nullspace(const Matrix& A);
// The same basis of a byte matrix (a.size() = rows·cols), eliminated in its own array.
Matrix nullspace_bytes(ByteMatrix A);
// Pivot at a time with log/antilog products: the anchor nullspace is tested and measured against.
Matrix nullspace_reference(const Matrix& A);

// Rows of int32, and back (low bytes; a later row shorter than row 0 reads as zero-padded).
Matrix to_matrix(const ByteMatrix& A);
ByteMatrix to_bytes(const Matrix& A);
// M without its all-zero rows, the others in order, compacted in M's own array.
ByteMatrix drop_zero_rows(ByteMatrix M);

// Q with Ly + 1 rows, Q[Y][X] = XOR of the v[k] whose monomial is (X, Y).
BiPoly vec_to_Q(const Poly& v, const MonomialList& monomials, int32_t Ly);

// Rows are P·m(m+1)/2 at most, each of N entries; refuses an absurd matrix (bad_alloc) before
// the O(m²) index tables or any row are built.
void check_matrix_size(std::size_t P, int32_t m, std::size_t N);

// Which way the decoder finds its nullspace. structured unless a test or benchmark says
// otherwise (rsl_engine never changes it; rsl._native has a private switch for benchmarks).
// Structured: through the module of polynomials that vanish at the points (Kötter's
// iteration), instead of by eliminating the matrix.
enum class Interpolation { structured, dense };
Interpolation active_interpolation();
void force_interpolation(Interpolation how);

// The canonical basis of the matrix's nullspace (one vector per free column, in increasing
// order of that column): its first vectors, and how many there are in all.
struct KernelBasis {
    Matrix Ns;
    std::size_t dim = 0;
};

// The decoder's interpolation: the nullspace of build_interp's matrix without its zero rows
// (the first `limit` vectors and the dimension), and the matrix's row count. Structured when
// the monomial list is monomial_list(Ly, LQ, w), else (or under Interpolation::dense) by
// building and eliminating the matrix. In a field F other than the default one the points are
// elements of F and the path is always the structured one (std::invalid_argument when the
// support is not of that shape).
struct Interpolated {
    KernelBasis basis;
    std::size_t rows = 0;
    bool structured = false;
};
Interpolated interpolation_nullspace(const Poly& xs, const Poly& ys,
                                     const std::vector<bool>& at_infinity, int32_t m,
                                     const MonomialList& monomials, int32_t Ly, int32_t LQ,
                                     int32_t w, std::size_t limit,
                                     const Field& F = default_field());

// One non-zero solution of the same system, for a caller that needs any one and not the
// canonical basis: on the structured path Kötter's basis polynomial of least weighted degree,
// which skips bringing the module basis to reduced form (the elimination of a matrix with one
// row per solution, hundreds when the points lie on a low-degree curve); otherwise the
// canonical basis's first vector. Empty when the system has no non-zero solution. The
// structured path throws WorkBoundPassed past max_work units (kotter_interpolate's).
std::vector<int32_t> some_interpolant(
    const Poly& xs, const Poly& ys, const std::vector<bool>& at_infinity, int32_t m,
    const MonomialList& monomials, int32_t Ly, int32_t LQ, int32_t w,
    const Field& F = default_field(),
    double max_work = std::numeric_limits<double>::infinity());

}  // namespace rsl
