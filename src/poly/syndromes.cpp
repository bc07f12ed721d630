#include "common/checked.hpp"
#include "gf/gf.hpp"
#include "poly/classical.hpp"

namespace rsl {

// S_i = r(α^i) by Horner, one pass over the word per syndrome. The points α^i repeat with
// period 255, so only the first 255 syndromes are evaluated and the rest are copies.
Poly rs_syndromes(int32_t n, int32_t k, const Poly& received) {
    const std::size_t count = checked_size(sub32(n, k));
    if (count > max_result_len) throw std::length_error("vector too long");
    Poly S(count);
    for (std::size_t i = 0; i < count; ++i)
        S[i] = i < 255 ? poly_eval(received, gf_pow[i]) : S[i % 255];
    return S;
}

}  // namespace rsl
