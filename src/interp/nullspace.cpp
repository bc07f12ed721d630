// Right nullspace over GF(2^8) by Gauss–Jordan elimination to reduced row echelon form.
//
// In characteristic 2 the pivot variable of reduced row k equals A[k][f] times free variable f
// (no sign change), so each free column f gives the vector e_f + Σ_k A[k][f]·e_pivot[k].
#include <algorithm>
#include <new>

#include "common/checked.hpp"
#include "common/dispatch.hpp"
#include "common/interrupt.hpp"
#include "gf/gf.hpp"
#include "echelon.hpp"

namespace rsl {

std::vector<uint8_t> flatten(const Matrix& A, std::size_t C) {
    const std::size_t R = A.size();
    checked_alloc(static_cast<int64_t>(R) * static_cast<int64_t>(C));
    std::vector<uint8_t> a(R * C, 0);
    for (std::size_t r = 0; r < R; ++r) {
        const std::size_t len = std::min(C, A[r].size());
        for (std::size_t c = 0; c < len; ++c) a[r * C + c] = static_cast<uint8_t>(A[r][c]);
    }
    return a;
}

// One pivot at a time with log/antilog products. Rows d.. are zero left of column c (those
// columns are pivots or were free), so every row operation starts at column c.
std::vector<std::size_t> eliminate_reference(std::vector<uint8_t>& a, std::size_t R,
                                             std::size_t C) {
    std::vector<std::size_t> pivots;
    std::size_t d = 0;
    InterruptPoll poll;
    for (std::size_t c = 0; c < C && d < R; ++c) {
        poll.add(static_cast<int64_t>(R));
        std::size_t j = d;
        while (j < R && a[j * C + c] == 0) ++j;
        if (j == R) continue;  // free column
        uint8_t* rd = &a[d * C + c];
        const std::size_t len = C - c;
        if (j != d) std::swap_ranges(rd, rd + len, &a[j * C + c]);
        const uint8_t inv = gf_inv(rd[0]);
        if (inv != 1) {
            for (std::size_t k = 0; k < len; ++k) rd[k] = gf_mul(rd[k], inv);
        }
        for (std::size_t l = 0; l < R; ++l) {
            uint8_t* rl = &a[l * C + c];
            if (l != d && rl[0] != 0) {
                poll.add(static_cast<int64_t>(len));
                row_axpy_reference(rl, rd, rl[0], len);
            }
        }
        pivots.push_back(c);
        ++d;
    }
    return pivots;
}

Matrix rref_basis(const std::vector<uint8_t>& a, std::size_t C,
                  const std::vector<std::size_t>& pivots) {
    const std::size_t nfree = C - pivots.size();
    if (nfree == 0) return {};
    // The basis is nfree·C entries; a short wide matrix (one row of 10^5 zeros) would ask
    // for 10^10 of them.
    checked_alloc(static_cast<int64_t>(nfree) * static_cast<int64_t>(C));

    std::vector<bool> is_pivot(C, false);
    for (std::size_t c : pivots) is_pivot[c] = true;
    Matrix basis;
    basis.reserve(nfree);
    for (std::size_t f = 0; f < C; ++f) {
        if (is_pivot[f]) continue;
        std::vector<int32_t> v(C, 0);
        v[f] = 1;
        for (std::size_t k = 0; k < pivots.size(); ++k) v[pivots[k]] = a[k * C + f];
        basis.push_back(std::move(v));
    }
    return basis;
}

Matrix nullspace_reference(const Matrix& A) {
    if (A.empty()) return {};
    const std::size_t R = A.size(), C = A[0].size();
    auto a = flatten(A, C);
    const auto pivots = eliminate_reference(a, R, C);
    return rref_basis(a, C, pivots);
}

namespace {

std::vector<std::size_t> eliminate_fast(std::vector<uint8_t>& a, std::size_t R, std::size_t C) {
    return eliminate_blocked(a, R, C, axpy_variants.active());
}

Matrix nullspace_fast(const Matrix& A) { return nullspace_bytes(to_bytes(A)); }

constinit const Variants<std::vector<std::size_t> (*)(std::vector<uint8_t>&, std::size_t,
                                                      std::size_t)>
    eliminate_variants({.reference = eliminate_reference, .scalar = eliminate_fast});

constinit const Variants<Matrix (*)(const Matrix&)> nullspace_variants(
    {.reference = nullspace_reference, .scalar = nullspace_fast});

}  // namespace

std::vector<std::size_t> eliminate(std::vector<uint8_t>& a, std::size_t R, std::size_t C) {
    return eliminate_variants.active()(a, R, C);
}

Matrix nullspace_bytes(ByteMatrix A) {
    if (A.rows == 0) return {};
    const auto pivots = eliminate(A.a, A.rows, A.cols);
    return rref_basis(A.a, A.cols, pivots);
}

Matrix nullspace(const Matrix& A) { return nullspace_variants.active()(A); }

}  // namespace rsl
