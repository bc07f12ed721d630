#include <algorithm>

#include "gf/gf.hpp"
#include "poly/classical.hpp"

namespace rsl {

namespace {

// C ← C + c·x^(shift+1)·B0, then trimmed; every coefficient involved is a byte.
void add_shifted(Poly& C, uint8_t c, const Poly& B0, std::size_t shift) {
    if (C.size() < B0.size() + shift + 1) C.resize(B0.size() + shift + 1, 0);
    for (std::size_t j = 0; j < B0.size(); ++j)
        C[j + shift + 1] ^= gf_mul(c, low_byte(B0[j]));
    while (C.size() > 1 && C.back() == 0) C.pop_back();
}

}  // namespace

// Massey's iteration: d_i = S_i + Σ_{j=1..L} C_j·S_(i−j); on d ≠ 0, C ← C − (d/b)·x·B.
// B is held as x^shift·B0, so the step B ← x·B that most iterations take costs nothing even
// on long sequences whose register length stays small.
std::pair<Poly, Poly> berlekamp_massey(const Poly& S) {
    Poly C{1}, B0{1};
    std::size_t shift = 0;
    std::size_t L = 0;
    int32_t b = 1;
    for (std::size_t i = 0; i < S.size(); ++i) {
        int32_t d = S[i];
        for (std::size_t j = 1; j <= std::min(L, i) && j < C.size(); ++j)
            d ^= gf_mul(low_byte(C[j]), low_byte(S[i - j]));
        if (d == 0) {
            ++shift;
            continue;
        }
        const Poly T = C;
        const uint8_t c = gf_mul(low_byte(d), gf_inv(low_byte(b)));
        add_shifted(C, c, B0, shift);
        if (2 * L <= i) {
            B0 = T;
            shift = 0;
            L = i + 1 - L;
            b = d;
        } else {
            ++shift;
        }
    }
    Poly B(shift, 0);
    B.insert(B.end(), B0.begin(), B0.end());
    // No normalisation to Λ(0) = 1 is needed: C_0 = 1 throughout, since every update adds a
    // multiple of x·B.
    return {poly_trim(std::move(C)), poly_trim(std::move(B))};
}

}  // namespace rsl
