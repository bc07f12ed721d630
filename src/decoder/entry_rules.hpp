// The conversions the entry points share; the rules themselves are stated in entry.hpp.
#pragma once

#include <cstdint>
#include <optional>

#include "poly/poly.hpp"

namespace rsl::entry {

// A caller's integer as a field element: its low byte.
constexpr uint8_t field_element(int32_t v) { return static_cast<uint8_t>(v & 0xff); }

// The bits of v above its byte, which Horner's rule carries whole from a constant term.
constexpr int32_t above_field(int32_t v) { return v & ~0xff; }

// p with every coefficient a field element, its length kept: p itself when it already is one
// (the usual case, no copy), else `scratch` filled with the low bytes.
const Poly& field_elements(const Poly& p, Poly& scratch);

// correct_at_positions with the syndromes S of received computed on first use and kept for the
// next call (recover_from_series corrects one word at several position sets).
Poly correct_word(int32_t n, int32_t k, const Poly& positions, const Poly& received,
                  std::optional<Poly>& S);

}  // namespace rsl::entry
