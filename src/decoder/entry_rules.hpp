// The conversions the entry points share; the rules themselves are stated in entry.hpp.
#pragma once

#include <cstdint>
#include <optional>

#include "gf/gf.hpp"
#include "poly/poly.hpp"

namespace rsl::entry {

// The bits of v above its byte, which Horner's rule carries whole from a constant term.
constexpr int32_t above_field(int32_t v) { return v & ~0xff; }

// p with every coefficient a field element, its length kept: p itself when it already is one
// (the usual case, no copy), else `scratch` filled with the low bytes.
const Poly& field_elements(const Poly& p, Poly& scratch);

// Whether the constant term of the word carries bits past the field, which then reach every
// syndrome.
inline bool constant_beyond_field(const Poly& word) {
    return !word.empty() && above_field(word[0]) != 0;
}

// The message part of a word corrected from its field elements gets back the bits past the
// field of the word's own symbols: entry i of msg is symbol nk + i of the word.
void restore_beyond_field(Poly& msg, std::size_t nk, const Poly& word);

// correct_at_positions with the syndromes S of received computed on first use and kept for the
// next call (recover_from_series corrects one word at several position sets).
Poly correct_word(int32_t n, int32_t k, const Poly& positions, const Poly& received,
                  std::optional<Poly>& S);

}  // namespace rsl::entry
