#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/dispatch.hpp"
#include "gf/alpha_powers.hpp"
#include "gf/gf.hpp"
#include "poly/classical.hpp"
#include "poly/classical_stages.hpp"

namespace rsl {

namespace {

// All m values from one evaluation of Λ at a run of points: α^(−p) = α^(q1 − p), so position
// p is the point l = q1 − p, value m − 1 − p of the run l = q1 + 1 − m … q1.
int32_t chien_roots_fast(const uint8_t* Lam, std::size_t D, int32_t m, int32_t* roots,
                         int32_t max_roots, const Field& F) {
    uint8_t values[256 + 8];
    eval_alpha_powers(Lam, D + 1, F.q1 + 1 - static_cast<unsigned>(m), static_cast<unsigned>(m),
                      values, F);
    std::memset(values + m, 0xff, 8);
    int32_t count = 0;
    // Eight values at a time, the high bit of each zero byte set in z (exactly: no carry
    // crosses a byte), its zeros taken one by one: a branch per word mispredicts at random
    // roots, a loop over set bits far less.
    constexpr uint64_t lows = 0x7f7f7f7f7f7f7f7fu;
    for (int32_t t = 0; t < m; t += 8) {
        uint64_t v;
        std::memcpy(&v, values + t, 8);
        for (uint64_t z = ~(((v & lows) + lows) | v | lows); z != 0; z &= z - 1) {
            const int32_t u = t + std::countr_zero(z) / 8;
            if (count == max_roots) return count + 1;
            roots[count++] = m - 1 - u;
        }
    }
    std::reverse(roots, roots + count);
    return count;
}

constinit const Variants<int32_t (*)(const uint8_t*, std::size_t, int32_t, int32_t*, int32_t,
                                     const Field&)>
    chien_roots_variants({.reference = chien_roots_reference, .scalar = chien_roots_fast});

// Positions from q1 on repeat the first period's roots.
Poly repeat_periods(const Poly& roots, int32_t n, int32_t q1) {
    if (n <= q1 || roots.empty()) return roots;
    const int64_t periods = n / q1, rest = n % q1;
    int64_t count = periods * static_cast<int64_t>(roots.size());
    for (const int32_t r : roots) count += r < rest;
    if (count > static_cast<int64_t>(max_result_len)) throw std::length_error("vector too long");
    Poly positions;
    positions.reserve(static_cast<std::size_t>(count));
    for (int64_t base = 0; base < n; base += q1)
        for (const int32_t r : roots)
            if (base + r < n) positions.push_back(static_cast<int32_t>(base + r));
    return positions;
}

Poly chien_search_with(const Poly& Lam, int32_t n, decltype(&chien_roots) kernel,
                       const Field& F) {
    const auto D = static_cast<int32_t>(std::ssize(Lam) - 1);
    if (D <= 0 || n <= 0) return {};
    const auto q1 = static_cast<int32_t>(F.q1);
    const int32_t m = std::min(n, q1);
    std::vector<uint8_t> c(Lam.size());
    std::transform(Lam.begin(), Lam.end(), c.begin(), low_byte);
    int32_t roots[255];
    const int32_t count =
        kernel(c.data(), static_cast<std::size_t>(D), m, roots, m, F);
    return repeat_periods(Poly(roots, roots + count), n, q1);
}

}  // namespace

int32_t chien_roots(const uint8_t* Lam, std::size_t D, int32_t m, int32_t* roots,
                    int32_t max_roots, const Field& F) {
    return chien_roots_variants.active()(Lam, D, m, roots, max_roots, F);
}

// Horner's rule at each point in turn.
int32_t chien_roots_reference(const uint8_t* Lam, std::size_t D, int32_t m, int32_t* roots,
                              int32_t max_roots, const Field& F) {
    int32_t count = 0;
    for (int32_t p = 0; p < m; ++p) {
        const uint8_t x = F.inv_pow[static_cast<std::size_t>(p)];
        uint8_t acc = 0;
        for (std::size_t j = D + 1; j-- > 0;) acc = F.mul(acc, x) ^ Lam[j];
        if (acc == 0) {
            if (count == max_roots) return count + 1;
            roots[count++] = p;
        }
    }
    return count;
}

// Position i stands for the locator α^i and is an error position when Λ(α^(−i)) = 0. The
// points α^(−i) repeat with period q1 (255 in the default field).
Poly chien_search(const Poly& Lam, int32_t n, const Field& F) {
    return chien_search_with(Lam, n, &chien_roots, F);
}

Poly chien_search_reference(const Poly& Lam, int32_t n) {
    return chien_search_with(Lam, n, &chien_roots_reference, default_field());
}

}  // namespace rsl
