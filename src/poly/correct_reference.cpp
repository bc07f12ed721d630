#include <algorithm>

#include "common/checked.hpp"
#include "gf/gf.hpp"
#include "poly/classical.hpp"

namespace rsl {

namespace {

using Matrix = std::vector<Poly>;

bool all_zero(const Poly& S) {
    return std::all_of(S.begin(), S.end(), [](int32_t s) { return s == 0; });
}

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
        const uint8_t inv = gf_inv(low_byte(A[col][col]));
        for (auto& a : A[col]) a = gf_mul(low_byte(a), inv);
        for (std::size_t r2 = 0; r2 < c; ++r2) {
            const int32_t h = A[r2][col];
            if (r2 == col || h == 0) continue;
            for (std::size_t l = 0; l <= c; ++l)
                A[r2][l] ^= gf_mul(low_byte(A[col][l]), low_byte(h));
        }
    }
}

}  // namespace

// Solve for the error values at the given positions from the first c syndromes, correct a copy
// of the word, and keep it only if all n − k syndromes of the result vanish.
Poly correct_at_positions_reference(int32_t n, int32_t k, const Poly& positions, const Poly& received) {
    const int32_t nk = sub32(n, k);
    if (nk >= 0 && static_cast<std::size_t>(nk) > received.size()) return {};
    const Poly S = rs_syndromes_reference(n, k, received);  // k > n: length error
    const auto message = [nk](const Poly& w) { return Poly(w.begin() + nk, w.end()); };
    if (positions.empty()) return all_zero(S) ? message(received) : Poly{};

    // Outside these limits the system would read past the syndromes, the word or gf_pow.
    if (positions.size() > S.size()) return {};
    for (const int32_t p : positions)
        if (p < 0 || p > 255 || static_cast<std::size_t>(p) >= received.size()) return {};

    Matrix A = error_value_system(positions, S);
    gauss_jordan(A);
    Poly w = received;
    for (std::size_t i = 0; i < positions.size(); ++i)
        w[static_cast<std::size_t>(positions[i])] ^= A[i][positions.size()];
    return all_zero(rs_syndromes_reference(n, k, w)) ? message(w) : Poly{};
}

}  // namespace rsl
