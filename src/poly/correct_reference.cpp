#include <algorithm>

#include "common/checked.hpp"
#include "gf/gf.hpp"
#include "poly/classical.hpp"

namespace rsl {

namespace {

using Matrix = std::vector<Poly>;

// Σ_j e_j·X_j^i = S_i for i = 0 … c−1, as the augmented matrix [X_j^i | S_i].
Matrix error_value_system(const Poly& positions, const Poly& S) {
    const std::size_t c = positions.size();
    Matrix A(c, Poly(c + 1, 1));
    for (std::size_t j = 0; j < c; ++j) {
        const int log_X = gf_log[gf_pow[static_cast<std::size_t>(positions[j])]];
        for (std::size_t i = 1; i < c; ++i) A[i][j] = gf_exp[(i % 255) * log_X % 255];
    }
    for (std::size_t i = 0; i < c; ++i) A[i][c] = S[i];
    return A;
}

// Gauss–Jordan over GF(2^8). A column without a pivot is passed over: a singular system is
// not detected here, the verification of the corrected word decides.
void gauss_jordan(Matrix& A) {
    const std::size_t c = A.size();
    for (std::size_t col = 0; col < c; ++col) {
        std::size_t r = col;
        while (r < c && A[r][col] == 0) ++r;
        if (r == c) continue;
        std::swap(A[r], A[col]);
        const uint8_t inv = gf_inv(static_cast<uint8_t>(A[col][col]));
        for (auto& a : A[col]) a = gf_mul(static_cast<uint8_t>(a), inv);
        for (std::size_t r2 = 0; r2 < c; ++r2) {
            const int32_t h = A[r2][col];
            if (r2 == col || h == 0) continue;
            for (std::size_t l = 0; l <= c; ++l)
                A[r2][l] ^= gf_mul(static_cast<uint8_t>(A[col][l]), static_cast<uint8_t>(h));
        }
    }
}

}  // namespace

// Solve for the error values at the given positions from the first c syndromes, correct a copy
// of the word, and keep it only if all n − k syndromes of the result vanish.
Poly correct_at_positions_reference(int32_t n, int32_t k, const Poly& positions, const Poly& received) {
    const Poly S = rs_syndromes_reference(n, k, received);  // k > n: length error
    const std::size_t nk = S.size();
    if (positions.empty()) return poly_all_zero(S) ? message_part(received, nk) : Poly{};
    if (!positions_fit(positions, S.size(), received.size())) return {};

    Matrix A = error_value_system(positions, S);
    gauss_jordan(A);
    Poly w = received;
    for (std::size_t i = 0; i < positions.size(); ++i)
        w[static_cast<std::size_t>(positions[i])] ^= A[i][positions.size()];
    return poly_all_zero(rs_syndromes_reference(n, k, w)) ? message_part(w, nk) : Poly{};
}

}  // namespace rsl
