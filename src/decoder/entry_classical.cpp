// Entry points of the polynomial and classical kernels.
#include <optional>

#include "common/checked.hpp"
#include "decoder/entry.hpp"
#include "decoder/entry_rules.hpp"
#include "poly/classical.hpp"

namespace rsl::entry {

Poly pmul(const Poly& a, const Poly& b) { return poly_mul(a, b); }

int32_t peval(const Poly& p, int32_t x) { return poly_eval(p, x); }

Poly rs_syndromes(int32_t n, int32_t k, const Poly& received) {
    return rsl::rs_syndromes(n, k, received);
}

std::pair<Poly, Poly> berlekamp_massey(const Poly& S) { return rsl::berlekamp_massey(S); }

Poly chien_search(const Poly& Lam, int32_t n) { return rsl::chien_search(Lam, n); }

Poly correct_at_positions(int32_t n, int32_t k, const Poly& positions, const Poly& received) {
    std::optional<Poly> S;
    return correct_word(n, k, positions, received, S);
}

Poly correct_word(int32_t n, int32_t k, const Poly& positions, const Poly& received,
                  std::optional<Poly>& S) {
    // A word shorter than its n − k check symbols has no message to correct; n may lie far
    // past such a word, so its syndromes are not even computed. k > n: the syndromes' length
    // error.
    if (checked_size(sub32(n, k)) > received.size()) return {};
    if (!S) S = rs_syndromes(n, k, received);
    return rsl::correct_at_positions(n, k, positions, received, *S);
}

}  // namespace rsl::entry
