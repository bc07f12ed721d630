// Bounded-distance errors-and-erasures decoding of one word of an (n, k) code over GF(2^8), on
// bytes and without allocation, for decoders that serve large batches.
//
// Legend: Γ the erasure locator, Λ the errata locator (Γ times the error locator), Ω the errata
// evaluator, S the syndromes, f the number of erasures, e the number of errors.
#pragma once

#include <cstdint>
#include <vector>

namespace rsl {

// Corrects any e errors and f erasures with 2e + f ≤ n − k. word holds n symbols, check symbols
// first; erased, when not null, n flags (non-zero: the symbol at that position is erased).
// Writes the k message symbols of the corrected word to msg and returns true when a codeword
// within that distance exists; otherwise writes word's message part and returns false.
// Requires 1 ≤ k < n ≤ 255 and gf_init_tables() to have run.
bool decode_errata(int32_t n, int32_t k, const uint8_t* word, const uint8_t* erased, uint8_t* msg);

// The same with the plain log/antilog kernels throughout (Horner syndromes, a Chien search one
// position at a time): what the fast version is tested against.
bool decode_errata_reference(int32_t n, int32_t k, const uint8_t* word, const uint8_t* erased,
                             uint8_t* msg);

// The systematic codeword of msg (k symbols): the remainder of x^(n−k)·m(x) modulo
// g(x) = (x + α^0)…(x + α^(n−k−1)) in the first n − k places, then the message.
// g holds the n − k + 1 coefficients of g(x), lowest first (rs_generator).
void rs_generator(int32_t n, int32_t k, uint8_t* g);
void rs_encode(int32_t n, int32_t k, const uint8_t* g, const uint8_t* msg, uint8_t* codeword);

// rs_encode for one code with the products of g by every byte tabulated (256 × (n − k) bytes):
// a message symbol then costs one row of independent XORs, which the compiler vectorises,
// instead of n − k table reads that each wait for the feedback. For batches of messages.
class SystematicEncoder {
public:
    SystematicEncoder(int32_t n, int32_t k);
    void encode(const uint8_t* msg, uint8_t* codeword) const;

private:
    int32_t n_, k_;
    std::vector<uint8_t> products_;  // row b: b·g_0, …, b·g_(n−k−1)
};

}  // namespace rsl
