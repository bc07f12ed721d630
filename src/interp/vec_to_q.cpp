// Q reconstruction: entry k of a nullspace vector is the coefficient of the k-th monomial.
#include <algorithm>
#include <new>

#include "common/checked.hpp"
#include "interp/interp.hpp"

namespace rsl {
namespace {

// Each row of Q is a vector of its own and, in Python, a list: ~100 bytes even when it is [0].
// 2^20 rows stay near 100 MB and a fraction of a second.
constexpr int64_t max_rows = int64_t{1} << 20;

// Monomials with a negative power lie outside any row; they are skipped like those with
// Y > Ly, both when the rows are sized and when values are scattered.
bool in_rows(const Monomial& mon, int32_t Ly) {
    return mon.first >= 0 && mon.second >= 0 && mon.second <= Ly;
}

}  // namespace

BiPoly vec_to_Q(const Poly& v, const MonomialList& monomials, int32_t Ly) {
    const int64_t rows = checked_size(int64_t{Ly} + 1);  // Ly < −1: "vector too long"
    checked_alloc(rows, max_rows);
    std::vector<int32_t> width(rows, 0);
    for (const auto& mon : monomials) {
        if (in_rows(mon, Ly)) width[mon.second] = std::max(width[mon.second], mon.first);
    }
    int64_t cells = 0;
    for (int32_t w : width) cells += int64_t{w} + 1;
    checked_alloc(cells);  // one monomial x^(2^31 − 1) would need an 8 GB row

    BiPoly Q(rows);
    for (int64_t y = 0; y < rows; ++y) Q[y].assign(std::size_t(width[y]) + 1, 0);
    const std::size_t K = std::min(v.size(), monomials.size());
    for (std::size_t k = 0; k < K; ++k) {
        const auto& [X, Y] = monomials[k];
        if (in_rows(monomials[k], Ly)) Q[Y][X] ^= v[k];
    }
    for (auto& row : Q) row = poly_trim(std::move(row));
    return Q;
}

}  // namespace rsl
