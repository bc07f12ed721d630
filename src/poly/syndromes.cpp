#include <algorithm>

#include "common/checked.hpp"
#include "common/dispatch.hpp"
#include "gf/alpha_powers.hpp"
#include "gf/gf.hpp"
#include "poly/classical.hpp"

namespace rsl {

// S_i = r(α^i) by Horner's rule, exactly as poly_eval: r_j is XORed in whole and only the
// running value's low byte enters the next product. The passes for all i run side by side,
// one sweep over the word, so that their independent products overlap in the pipeline. The
// points α^i repeat with period 255: only the first 255 syndromes are evaluated.
Poly rs_syndromes_reference(int32_t n, int32_t k, const Poly& received) {
    const std::size_t count = checked_size(sub32(n, k));
    if (count > max_result_len) throw std::length_error("vector too long");
    const std::size_t distinct = std::min<std::size_t>(count, 255);
    Poly S(count, 0);
    for (auto r = received.rbegin(); r != received.rend(); ++r)
        for (std::size_t i = 0; i < distinct; ++i) S[i] = gf_mul(low_byte(S[i]), gf_pow[i]) ^ *r;
    for (std::size_t i = distinct; i < count; ++i) S[i] = S[i % 255];
    return S;
}

namespace {

// The same values as one product of the word with the rows of α^(i·j): the running value's
// low byte is the field value r(α^i) of the low bytes, and only r_0, XORed in last, can add
// bits above them.
Poly rs_syndromes_fast(int32_t n, int32_t k, const Poly& received) {
    const std::size_t count = checked_size(sub32(n, k));
    if (count > max_result_len) throw std::length_error("vector too long");
    const auto distinct = static_cast<unsigned>(std::min<std::size_t>(count, 255));
    Poly S(count, 0);
    if (received.empty() || count == 0) return S;
    std::vector<uint8_t> r(received.size());
    std::transform(received.begin(), received.end(), r.begin(), low_byte);
    uint8_t values[256];
    eval_alpha_powers(r.data(), r.size(), 0, distinct, values);
    const int32_t high = received[0] & ~0xff;
    for (std::size_t i = 0; i < count; ++i) S[i] = values[i % 255] ^ high;
    return S;
}

constinit const Variants<Poly (*)(int32_t, int32_t, const Poly&)> rs_syndromes_variants(
    {.reference = rs_syndromes_reference, .scalar = rs_syndromes_fast});

}  // namespace

Poly rs_syndromes(int32_t n, int32_t k, const Poly& received) {
    return rs_syndromes_variants.active()(n, k, received);
}

}  // namespace rsl
