// Entry points of the polynomial and classical kernels.
#include <algorithm>
#include <optional>

#include "common/checked.hpp"
#include "decoder/entry.hpp"
#include "entry_rules.hpp"
#include "poly/classical.hpp"

namespace rsl::entry {

const Poly& field_elements(const Poly& p, Poly& scratch) {
    if (std::all_of(p.begin(), p.end(), [](int32_t c) { return c == low_byte(c); }))
        return p;
    scratch.resize(p.size());
    std::transform(p.begin(), p.end(), scratch.begin(), low_byte);
    return scratch;
}

Poly pmul(const Poly& a, const Poly& b) {
    Poly a8, b8;
    return poly_mul(field_elements(a, a8), field_elements(b, b8));
}

int32_t peval(const Poly& p, int32_t x) {
    Poly p8;
    const uint8_t v = poly_eval(field_elements(p, p8), low_byte(x));
    return p.empty() ? v : v ^ above_field(p[0]);
}

Poly rs_syndromes(int32_t n, int32_t k, const Poly& received) {
    Poly r8;
    Poly S = rsl::rs_syndromes(n, k, field_elements(received, r8));
    if (constant_beyond_field(received))
        for (int32_t& s : S) s ^= above_field(received[0]);
    return S;
}

std::pair<Poly, Poly> berlekamp_massey(const Poly& S) {
    Poly S8;
    const Poly& bytes = field_elements(S, S8);
    std::vector<uint8_t> marked;
    if (&bytes != &S) {
        marked.resize(S.size());
        std::transform(S.begin(), S.end(), marked.begin(),
                       [](int32_t s) { return above_field(s) != 0; });
    }
    return rsl::berlekamp_massey({bytes, marked});
}

Poly chien_search(const Poly& Lam, int32_t n) {
    // The terms up to the degree of the integers; the kernel counts a zero top byte as a term.
    const std::ptrdiff_t len = poly_deg(Lam) + 1;  // 0 for the zero polynomial
    Poly terms(Lam.begin(), Lam.begin() + len);
    std::transform(terms.begin(), terms.end(), terms.begin(), low_byte);
    return rsl::chien_search(terms, n);
}

Poly correct_at_positions(int32_t n, int32_t k, const Poly& positions, const Poly& received) {
    std::optional<Poly> S;
    return correct_word(n, k, positions, received, S);
}

void restore_beyond_field(Poly& msg, std::size_t nk, const Poly& word) {
    for (std::size_t i = 0; i < msg.size() && nk + i < word.size(); ++i)
        msg[i] ^= above_field(word[nk + i]);
}

Poly correct_word(int32_t n, int32_t k, const Poly& positions, const Poly& received,
                  std::optional<Poly>& S) {
    // A word shorter than its n − k check symbols has no message to correct; n may lie far
    // past such a word, so its syndromes are not even computed. k > n: the syndromes' length
    // error.
    const std::size_t nk = checked_size(sub32(n, k));
    if (nk > received.size()) return {};
    Poly r8;
    const Poly& word = field_elements(received, r8);
    if (!S) S = rsl::rs_syndromes(n, k, word);
    if (constant_beyond_field(received) && !S->empty()) return {};
    Poly msg = rsl::correct_at_positions(n, k, positions, word, *S);
    if (&word != &received) restore_beyond_field(msg, nk, received);
    return msg;
}

}  // namespace rsl::entry
