// Errors-and-erasures decoding, one stage per line: erasure locator Γ, Berlekamp–Massey started
// from Γ (so the errata locator Λ = Γ·σ comes out whole), Chien search, Forney's values.
#include "poly/errata.hpp"

#include <algorithm>
#include <cstring>

#include "common/dispatch.hpp"
#include "gf/alpha_powers.hpp"
#include "poly/classical_stages.hpp"

namespace rsl {
namespace {

// Room for every degree the iteration can reach: below n − k + 2 ≤ 256.
constexpr std::size_t room = 256;

// The erased positions, increasing; their number f, or −1 when there are more than the n − k
// syndromes can resolve: the symbols left then fit more than one codeword.
int32_t erased_positions(int32_t n, int32_t nk, const uint8_t* erased, int32_t* positions) {
    int32_t f = 0;
    if (erased == nullptr) return f;
    for (int32_t p = 0; p < n; ++p) {
        if (erased[p] == 0) continue;
        if (f == nk) return -1;
        positions[f++] = p;
    }
    return f;
}

// S_j = r(α^(fcr+j)) for j < n − k. The run of points passes α^q1 = α^0 when fcr + n − k
// > q1 + 1 and goes on from α^1: two runs of eval_alpha_powers, which stops at α^q1.
template <bool Fast>
void syndromes(const uint8_t* word, int32_t n, int32_t nk, uint32_t fcr, uint8_t* S,
               const Field& F) {
    const auto eval = Fast ? eval_alpha_powers : eval_alpha_powers_reference;
    const auto count = static_cast<uint32_t>(nk);
    const uint32_t first = std::min(count, F.q1 + 1 - fcr);
    eval(word, static_cast<std::size_t>(n), fcr, first, S, F);
    if (first < count) eval(word, static_cast<std::size_t>(n), 1, count - first, S + first, F);
}

// From the syndromes on: msg holds the received message part and is corrected in place.
template <bool Fast>
bool correct(int32_t n, int32_t k, const uint8_t* S, const int32_t* positions, int32_t f,
             uint8_t* msg, const Field& F, uint32_t fcr) {
    const int32_t nk = n - k;
    const auto unk = static_cast<std::size_t>(nk);
    if (std::all_of(S, S + nk, [](uint8_t s) { return s == 0; }))
        return true;  // a codeword within the erasures

    uint8_t Lam[room] = {}, B[room], T[room];
    locator_of_positions(positions, static_cast<std::size_t>(f), Lam, F);
    const Register R = (Fast ? massey : massey_reference)(S, unk, nullptr,
                                                         static_cast<std::size_t>(f), Lam, B, T, F);
    // Λ must have degree L with 2e + f ≤ n − k, e = L − f, and all L roots among the n
    // positions; only then is there a codeword within the decoding distance.
    const auto L = static_cast<int32_t>(R.L);
    if (R.top != R.L || L <= 0 || 2 * L - f > nk) return false;
    int32_t roots[256];
    if ((Fast ? chien_roots : chien_roots_reference)(Lam, R.L, n, roots, L, F) != L) return false;

    // The values in the message part: the roots from n − k on.
    const int32_t first = static_cast<int32_t>(std::lower_bound(roots, roots + L, nk) - roots);
    uint8_t Y[256];
    const auto c = static_cast<std::size_t>(L - first);
    // Evaluating along the run costs a few vector products per coefficient; one position at a
    // time costs a product per coefficient and position.
    if (Fast && c >= 4)
        errata_values_run(S, Lam, L, nk, n, roots + first, c, Y, F, fcr);
    else
        errata_values(S, Lam, L, roots + first, c, Y, F, fcr);
    for (int32_t i = first; i < L; ++i) msg[roots[i] - nk] ^= Y[i - first];
    return true;
}

template <bool Fast>
bool decode(int32_t n, int32_t k, const uint8_t* word, const uint8_t* erased, uint8_t* msg,
            const Field& F, uint32_t fcr) {
    const int32_t nk = n - k;
    std::memcpy(msg, word + nk, static_cast<std::size_t>(k));
    uint8_t S[256];
    syndromes<Fast>(word, n, nk, fcr, S, F);
    int32_t positions[256];
    const int32_t f = erased_positions(n, nk, erased, positions);
    if (f < 0) return false;
    return correct<Fast>(n, k, S, positions, f, msg, F, fcr);
}

constinit const Variants<bool (*)(int32_t, int32_t, const uint8_t*, const uint8_t*, uint8_t*,
                                  const Field&, uint32_t)>
    decode_errata_variants({.reference = decode<false>, .scalar = decode<true>});

}  // namespace

bool decode_errata(int32_t n, int32_t k, const uint8_t* word, const uint8_t* erased,
                   uint8_t* msg, const Field& F, uint32_t fcr) {
    return decode_errata_variants.active()(n, k, word, erased, msg, F, fcr);
}

bool decode_errata_reference(int32_t n, int32_t k, const uint8_t* word, const uint8_t* erased,
                             uint8_t* msg, const Field& F, uint32_t fcr) {
    return decode<false>(n, k, word, erased, msg, F, fcr);
}

bool decode_errors_from_syndromes(int32_t n, int32_t k, const uint8_t* S, uint8_t* msg,
                                  const Field& F, uint32_t fcr) {
    return correct<true>(n, k, S, nullptr, 0, msg, F, fcr);
}

}  // namespace rsl
