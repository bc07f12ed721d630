// Entry points of the list decoder's kernels: interpolation, root finding, recovery, the decode.
#include <optional>
#include <stdexcept>
#include <string>

#include "common/checked.hpp"
#include "decoder/decoder.hpp"
#include "decoder/entry.hpp"
#include "entry_rules.hpp"
#include "decoder/recover.hpp"
#include "interp/interp.hpp"
#include "roots/roots.hpp"

namespace rsl::entry {

ByteMatrix build_interp(const Poly& xs, const Poly& ys, const std::vector<bool>& at_infinity,
                        int32_t m, const MonomialList& monomials, int32_t Ly) {
    Poly xs8, ys8;
    return build_interp_bytes(field_elements(xs, xs8), field_elements(ys, ys8), at_infinity, m,
                              monomials, Ly);
}

// Rows as long as the first, a shorter one read as zero-padded, as field elements (to_bytes).
Matrix nullspace(const Matrix& A) { return nullspace_bytes(to_bytes(A)); }

MonomialList monomial_list(int32_t Ly, int32_t LQ, int32_t w) {
    return rsl::monomial_list(Ly, LQ, w);
}

BiPoly vec_to_Q(const Poly& v, const MonomialList& monomials, int32_t Ly) {
    return rsl::vec_to_Q(v, monomials, Ly);
}

namespace {

// Q with every row its field elements in normal form (an empty row becomes [0]); the number
// of rows is kept. The finders' trims and zero tests then see the field's zeros.
BiPoly field_rows(const BiPoly& Q) {
    BiPoly R;
    R.reserve(Q.size());
    for (const Poly& row : Q) R.push_back(poly_low_bytes(row));
    return R;
}

}  // namespace

std::vector<Poly> hensel_series(const BiPoly& Q, int32_t K, int32_t max_roots) {
    return rsl::hensel_series(field_rows(Q), K, max_roots);
}

std::vector<Poly> rr_series(const BiPoly& Q, int32_t K, int32_t max_br) {
    return rsl::rr_series(field_rows(Q), K, max_br);
}

WuParams wu_params(int32_t n, int32_t k, int32_t L_Lam, int32_t L_B, int32_t t) {
    return rsl::wu_params(n, k, L_Lam, L_B, t);
}

std::vector<Poly> recover_from_series(int32_t n, int32_t k, const Poly& s, const Poly& Lam,
                                      const Poly& B, int32_t L_Lam, int32_t L_xB, int32_t t,
                                      int32_t /*unused*/, const Poly& received) {
    // Λ and B in normal form as field elements, so that every division in the recovery is by
    // an invertible leading coefficient.
    Poly s8;
    std::optional<Poly> S;
    return recover_candidates(field_elements(s, s8), poly_low_bytes(Lam), poly_low_bytes(B), n,
                              L_Lam, L_xB, t, [&](const Poly& positions) {
                                  return correct_word(n, k, positions, received, S);
                              });
}

std::vector<Poly> wu_decode(int32_t n, int32_t k, const Poly& received, int32_t t_target) {
    Poly r8;
    const Poly& word = field_elements(received, r8);
    const int32_t carry = received.empty() ? 0 : above_field(received[0]);
    std::vector<Poly> found = rsl::wu_decode(n, k, word, t_target, carry);
    if (&word == &received) return found;
    const auto nk = static_cast<std::size_t>(sub32(n, k));  // >= 0: the syndromes were made
    for (Poly& c : found) restore_beyond_field(c, nk, received);
    return found;
}

void check_batch_code(int32_t n, int32_t k) {
    if (n < 2 || n > 255 || k < 1 || k >= n)
        throw std::invalid_argument("need 1 <= k < n <= 255, got n=" + std::to_string(n) +
                                    ", k=" + std::to_string(k));
}

}  // namespace rsl::entry
