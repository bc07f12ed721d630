// Conversions between the int32 rows Python sees and the byte matrix the kernels work on, and
// the decoder's removal of the rows that say nothing.
#include <algorithm>

#include "echelon.hpp"
#include "interp/interp.hpp"

namespace rsl {

Matrix to_matrix(const ByteMatrix& A) {
    Matrix M;
    M.reserve(A.rows);
    for (std::size_t r = 0; r < A.rows; ++r) {
        const uint8_t* row = A.a.data() + r * A.cols;
        M.emplace_back(row, row + A.cols);
    }
    return M;
}

ByteMatrix to_bytes(const Matrix& A) {
    if (A.empty()) return {};
    const std::size_t C = A[0].size();
    return {A.size(), C, flatten(A, C)};
}

ByteMatrix drop_zero_rows(ByteMatrix M) {
    const std::size_t C = M.cols;
    std::size_t kept = 0;
    for (std::size_t r = 0; r < M.rows; ++r) {
        const uint8_t* row = M.a.data() + r * C;
        uint8_t any = 0;
        for (std::size_t c = 0; c < C; ++c) any |= row[c];  // no early exit: it vectorises
        if (any == 0) continue;
        if (kept != r) std::copy_n(row, C, M.a.data() + kept * C);
        ++kept;
    }
    M.rows = kept;
    M.a.resize(kept * C);
    return M;
}

}  // namespace rsl
