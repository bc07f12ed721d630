// Bounded-distance errors-and-erasures decoding of one word of an (n, k) code over GF(2^m), on
// bytes and without allocation, for decoders that serve large batches.
//
// Legend: Γ the erasure locator, Λ the errata locator (Γ times the error locator), Ω the errata
// evaluator, S the syndromes, f the number of erasures, e the number of errors.
#pragma once

#include <cstdint>

#include "gf/field.hpp"

namespace rsl {

// Corrects any e errors and f erasures with 2e + f ≤ n − k. word holds n symbols, check symbols
// first; erased, when not null, n flags (non-zero: the symbol at that position is erased).
// Writes the k message symbols of the corrected word to msg and returns true when a codeword
// within that distance exists (never past n − k erasures, where the symbols left fit more than
// one); otherwise writes word's message part and returns false. Requires 1 ≤ k < n ≤ q1 and
// symbols of F. The code's generator has the roots α^(fcr+j), j < n − k, fcr < q1.
bool decode_errata(int32_t n, int32_t k, const uint8_t* word, const uint8_t* erased, uint8_t* msg,
                   const Field& F = default_field(), uint32_t fcr = 0);

// The same with the plain log/antilog kernels throughout (Horner syndromes, a Chien search one
// position at a time): what the fast version is tested against.
bool decode_errata_reference(int32_t n, int32_t k, const uint8_t* word, const uint8_t* erased,
                             uint8_t* msg, const Field& F = default_field(), uint32_t fcr = 0);

// decode_errata without erasures for a word whose syndromes S_j = r(α^(fcr+j)), j < n − k, are
// already at hand (a decoder that tries many variants of one word updates them rather than
// recomputing): msg holds the word's message part on entry and is corrected in place; false
// when no codeword lies within ⌊(n − k)/2⌋ errors (msg then unchanged).
bool decode_errors_from_syndromes(int32_t n, int32_t k, const uint8_t* S, uint8_t* msg,
                                  const Field& F = default_field(), uint32_t fcr = 0);

}  // namespace rsl
