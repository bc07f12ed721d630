// What the entry points share beyond their own functions.
#pragma once

#include <cstdint>
#include <optional>

#include "poly/poly.hpp"

namespace rsl::entry {

// correct_at_positions with the syndromes S of received computed on first use and kept for the
// next call (recover_from_series corrects one word at several position sets).
Poly correct_word(int32_t n, int32_t k, const Poly& positions, const Poly& received,
                  std::optional<Poly>& S);

}  // namespace rsl::entry
