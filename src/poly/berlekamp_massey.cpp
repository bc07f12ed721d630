#include <algorithm>

#include "common/dispatch.hpp"
#include "common/interrupt.hpp"
#include "gf/gf.hpp"
#include "gf/mul_tables.hpp"
#include "poly/classical.hpp"

namespace rsl {

namespace {

// The field product by log/antilog (the reference) or by one lookup in the full table (the
// fast version): the iteration is written once for both.
struct LogMul {
    uint8_t operator()(uint8_t a, uint8_t b) const { return gf_mul(a, b); }
};
struct TableMul {
    uint8_t operator()(uint8_t a, uint8_t b) const { return gf_mul_tables.mul[a][b]; }
};

// C ← C + c·x^(shift+1)·B0, then trimmed.
template <class Mul>
void add_shifted(Poly& C, uint8_t c, const Poly& B0, std::size_t shift, const Mul& mul) {
    if (C.size() < B0.size() + shift + 1) C.resize(B0.size() + shift + 1, 0);
    for (std::size_t j = 0; j < B0.size(); ++j)
        C[j + shift + 1] ^= mul(c, static_cast<uint8_t>(B0[j]));
    while (C.size() > 1 && C.back() == 0) C.pop_back();
}

// Massey's iteration: d_i = S_i + Σ_{j=1..L} C_j·S_(i−j); on d ≠ 0, C ← C − (d/b)·x·B.
// B is held as x^shift·B0, so the step B ← x·B that most iterations take costs nothing even
// on long sequences whose register length stays small. A step marked in `beyond` counts its
// discrepancy as non-zero even when it is 0 (c = 0 then, and only L, B and b change).
template <class Mul>
std::pair<Poly, Poly> massey(const Poly& S, const Mul& mul, const std::vector<bool>* beyond) {
    Poly C{1}, B0{1};
    std::size_t shift = 0;
    std::size_t L = 0;
    uint8_t b = 1;
    InterruptPoll poll;
    for (std::size_t i = 0; i < S.size(); ++i) {
        poll.add(static_cast<int64_t>(C.size() + B0.size()));
        auto d = static_cast<uint8_t>(S[i]);
        for (std::size_t j = 1; j <= std::min(L, i) && j < C.size(); ++j)
            d ^= mul(static_cast<uint8_t>(C[j]), static_cast<uint8_t>(S[i - j]));
        if (d == 0 && !(beyond && i < beyond->size() && (*beyond)[i])) {
            ++shift;
            continue;
        }
        const uint8_t c = mul(d, gf_inv(b));
        if (2 * L <= i) {  // the register grows: the old C becomes the new B
            Poly T = C;
            add_shifted(C, c, B0, shift, mul);
            B0 = std::move(T);
            shift = 0;
            L = i + 1 - L;
            b = d;
        } else {
            add_shifted(C, c, B0, shift, mul);
            ++shift;
        }
    }
    Poly B(shift, 0);
    B.insert(B.end(), B0.begin(), B0.end());
    // No normalisation to Λ(0) = 1 is needed: C_0 = 1 throughout, since every update adds a
    // multiple of x·B.
    return {poly_trim(std::move(C)), poly_trim(std::move(B))};
}

// `beyond` is null where no syndrome is marked.
using Massey = std::pair<Poly, Poly> (*)(const Poly&, const std::vector<bool>*);

std::pair<Poly, Poly> berlekamp_massey_logs(const Poly& S, const std::vector<bool>* beyond) {
    return massey(S, LogMul{}, beyond);
}

std::pair<Poly, Poly> berlekamp_massey_fast(const Poly& S, const std::vector<bool>* beyond) {
    return massey(S, TableMul{}, beyond);
}

constinit const Variants<Massey> berlekamp_massey_variants(
    {.reference = berlekamp_massey_logs, .scalar = berlekamp_massey_fast});

}  // namespace

std::pair<Poly, Poly> berlekamp_massey(const Poly& S, const std::vector<bool>& beyond) {
    return berlekamp_massey_variants.active()(S, &beyond);
}

std::pair<Poly, Poly> berlekamp_massey(const Poly& S) {
    return berlekamp_massey_variants.active()(S, nullptr);
}

std::pair<Poly, Poly> berlekamp_massey_reference(const Poly& S) {
    return berlekamp_massey_logs(S, nullptr);
}

}  // namespace rsl
