#include <stdexcept>

#include "common/dispatch.hpp"
#include "gf/alpha_powers.hpp"
#include "gf/gf.hpp"
#include "poly/classical.hpp"

namespace rsl {

namespace {

// Roots among the first min(n, 255) positions by Chien's recurrence: term_j holds Λ_j·α^(−i·j)
// and steps by α^(−j), so each position costs D + 1 products and no fresh evaluation.
Poly roots_in_one_period_reference(const Poly& Lam, int32_t D, int32_t n) {
    std::vector<uint8_t> term(static_cast<std::size_t>(D) + 1), step(term.size());
    for (std::size_t j = 0; j < term.size(); ++j) {
        term[j] = static_cast<uint8_t>(Lam[j]);
        step[j] = gf_inv_pow[j % 255];  // α^(−j) = α^(−(j mod 255)) for degrees past the table
    }
    Poly roots;
    for (int32_t i = 0; i < std::min(n, 255); ++i) {
        uint8_t s = 0;
        for (const uint8_t t : term) s ^= t;
        if (s == 0) roots.push_back(i);
        for (std::size_t j = 0; j < term.size(); ++j) term[j] = gf_mul(term[j], step[j]);
    }
    return roots;
}

// The same roots from one evaluation of Λ at all the points at once: α^(−i) = α^(255 − i), so
// positions 1 … m−1 are the points α^l for l = 256 − m … 254, in decreasing order of i.
Poly roots_in_one_period(const Poly& Lam, int32_t D, int32_t n) {
    const int32_t m = std::min(n, 255);
    const std::vector<uint8_t> c(Lam.begin(), Lam.begin() + D + 1);
    uint8_t at_one = 0;  // Λ(α^0), position 0
    for (const uint8_t cj : c) at_one ^= cj;
    uint8_t values[256];
    const auto rest = static_cast<unsigned>(m - 1);
    eval_alpha_powers(c.data(), c.size(), 256 - static_cast<unsigned>(m), rest, values);
    Poly roots;
    if (at_one == 0) roots.push_back(0);
    for (unsigned t = rest; t-- > 0;)
        if (values[t] == 0) roots.push_back(static_cast<int32_t>(rest - t));
    return roots;
}

// Positions past 254 repeat the first period's roots.
Poly repeat_periods(const Poly& roots, int32_t n) {
    if (n <= 255 || roots.empty()) return roots;
    const int64_t periods = n / 255, rest = n % 255;
    int64_t count = periods * static_cast<int64_t>(roots.size());
    for (const int32_t r : roots) count += r < rest;
    if (count > static_cast<int64_t>(max_result_len)) throw std::length_error("vector too long");
    Poly positions;
    positions.reserve(static_cast<std::size_t>(count));
    for (int64_t base = 0; base < n; base += 255)
        for (const int32_t r : roots)
            if (base + r < n) positions.push_back(static_cast<int32_t>(base + r));
    return positions;
}

Poly chien_search_fast(const Poly& Lam, int32_t n) {
    const auto D = static_cast<int32_t>(std::ssize(Lam) - 1);
    if (D <= 0 || n <= 0) return {};
    return repeat_periods(roots_in_one_period(Lam, D, n), n);
}

constinit const Variants<Poly (*)(const Poly&, int32_t)> chien_search_variants(
    {.reference = chien_search_reference, .scalar = chien_search_fast});

}  // namespace

// Position i stands for the locator α^i and is an error position when Λ(α^(−i)) = 0. The
// points α^(−i) repeat with period 255.
Poly chien_search(const Poly& Lam, int32_t n) { return chien_search_variants.active()(Lam, n); }

Poly chien_search_reference(const Poly& Lam, int32_t n) {
    const auto D = static_cast<int32_t>(std::ssize(Lam) - 1);
    if (D <= 0 || n <= 0) return {};
    return repeat_periods(roots_in_one_period_reference(Lam, D, n), n);
}

}  // namespace rsl
