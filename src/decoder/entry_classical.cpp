// Entry points of the polynomial and classical kernels.
#include <algorithm>
#include <optional>

#include "common/checked.hpp"
#include "decoder/entry.hpp"
#include "decoder/entry_rules.hpp"
#include "poly/classical.hpp"

namespace rsl::entry {

const Poly& field_elements(const Poly& p, Poly& scratch) {
    if (std::all_of(p.begin(), p.end(), [](int32_t c) { return c == field_element(c); }))
        return p;
    scratch.resize(p.size());
    std::transform(p.begin(), p.end(), scratch.begin(), field_element);
    return scratch;
}

Poly pmul(const Poly& a, const Poly& b) {
    Poly a8, b8;
    return poly_mul(field_elements(a, a8), field_elements(b, b8));
}

int32_t peval(const Poly& p, int32_t x) {
    Poly p8;
    const uint8_t v = poly_eval(field_elements(p, p8), field_element(x));
    return p.empty() ? v : v ^ above_field(p[0]);
}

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
