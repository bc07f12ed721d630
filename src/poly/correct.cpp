#include <algorithm>

#include "common/checked.hpp"
#include "common/cpu.hpp"
#include "gf/gf.hpp"
#include "poly/classical.hpp"
#include "poly/gf_simd.hpp"

namespace rsl {

namespace {

bool all_zero(const Poly& S) {
    return std::all_of(S.begin(), S.end(), [](int32_t s) { return s == 0; });
}

// The augmented system [X_j^i | S_i] of correct_at_positions_reference, held as bytes, one row
// per equation, plus the bits above the low byte that only the right-hand side S_i can carry.
struct ByteSystem {
    std::size_t c, stride;
    std::vector<uint8_t> a;
    Poly high;
    uint8_t* row(std::size_t i) { return a.data() + i * stride; }
};

ByteSystem error_value_system(const Poly& positions, const Poly& S) {
    const std::size_t c = positions.size();
    ByteSystem A{c, c + 1, std::vector<uint8_t>(c * (c + 1), 1), Poly(c, 0)};
    for (std::size_t j = 0; j < c; ++j) {
        const int log_X = gf_log[gf_pow[static_cast<std::size_t>(positions[j])]];
        for (std::size_t i = 1; i < c; ++i) A.row(i)[j] = gf_exp[(i % 255) * log_X % 255];
    }
    for (std::size_t i = 0; i < c; ++i) {
        A.row(i)[c] = low_byte(S[i]);
        A.high[i] = S[i] & ~0xff;
    }
    return A;
}

// The reference's Gauss–Jordan step for step, with the row updates as vector products. Its
// products see only low bytes and yield bytes, so the high bits of a row stay as they are
// until the row is normalised as a pivot row, which clears them.
void gauss_jordan(ByteSystem& A) {
    const std::size_t c = A.c, w = c + 1;
    for (std::size_t col = 0; col < c; ++col) {
        std::size_t r = col;
        while (r < c && A.row(r)[col] == 0) ++r;
        if (r == c) continue;
        if (r != col) {
            std::swap_ranges(A.row(r), A.row(r) + w, A.row(col));
            std::swap(A.high[r], A.high[col]);
        }
        uint8_t* p = A.row(col);
        const uint8_t* inv_row = gf_simd_tables().mul[gf_inv(p[col])];
        for (std::size_t l = 0; l < w; ++l) p[l] = inv_row[p[l]];
        A.high[col] = 0;
        for (std::size_t r2 = 0; r2 < c; ++r2) {
            const uint8_t h = A.row(r2)[col];
            if (r2 != col && h != 0) gf_axpy(A.row(r2), p, h, w);
        }
    }
}

}  // namespace

Poly correct_at_positions(int32_t n, int32_t k, const Poly& positions, const Poly& received) {
    if (active_isa() == Isa::reference)
        return correct_at_positions_reference(n, k, positions, received);
    const int32_t nk = sub32(n, k);
    if (nk >= 0 && static_cast<std::size_t>(nk) > received.size()) return {};
    return correct_at_positions(n, k, positions, received, rs_syndromes(n, k, received));
}

// Solve for the error values at the given positions from the first c syndromes, correct a copy
// of the word, and keep it only if all n − k syndromes of the result vanish.
Poly correct_at_positions(int32_t n, int32_t k, const Poly& positions, const Poly& received,
                          const Poly& S) {
    if (active_isa() == Isa::reference)
        return correct_at_positions_reference(n, k, positions, received);
    const int32_t nk = sub32(n, k);
    if (nk >= 0 && static_cast<std::size_t>(nk) > received.size()) return {};
    const auto message = [nk](const Poly& w) { return Poly(w.begin() + nk, w.end()); };
    if (positions.empty()) return all_zero(S) ? message(received) : Poly{};

    // Outside these limits the system would read past the syndromes, the word or gf_pow.
    if (positions.size() > S.size()) return {};
    for (const int32_t p : positions)
        if (p < 0 || p > 255 || static_cast<std::size_t>(p) >= received.size()) return {};

    ByteSystem A = error_value_system(positions, S);
    gauss_jordan(A);
    Poly w = received;
    for (std::size_t i = 0; i < positions.size(); ++i)
        w[static_cast<std::size_t>(positions[i])] ^= A.row(i)[A.c] ^ A.high[i];
    return all_zero(rs_syndromes(n, k, w)) ? message(w) : Poly{};
}

}  // namespace rsl
