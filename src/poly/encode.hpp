// The systematic encoder of an (n, k) code over GF(2^m) (the default field unless given), on
// bytes: check symbols first, then the message, as every decoder here reads words.
#pragma once

#include <cstdint>
#include <vector>

#include "gf/field.hpp"

namespace rsl {

// The systematic codeword of msg (k symbols): the remainder of x^(n−k)·m(x) modulo
// g(x) = (x + α^fcr)…(x + α^(fcr+n−k−1)) in the first n − k places, then the message.
// g holds the n − k + 1 coefficients of g(x), lowest first (rs_generator); fcr < q1.
void rs_generator(int32_t n, int32_t k, uint8_t* g, const Field& F = default_field(),
                  uint32_t fcr = 0);
void rs_encode(int32_t n, int32_t k, const uint8_t* g, const uint8_t* msg, uint8_t* codeword,
               const Field& F = default_field());

// rs_encode for one code with the products of g by every element tabulated (2^m × (n − k) bytes):
// a message symbol then costs one row of independent XORs, which the compiler vectorises,
// instead of n − k table reads that each wait for the feedback. For batches of messages.
class SystematicEncoder {
public:
    SystematicEncoder(int32_t n, int32_t k, const Field& F = default_field(), uint32_t fcr = 0);
    void encode(const uint8_t* msg, uint8_t* codeword) const;
    // The check symbols alone, of the message already in codeword[n − k … n), which the
    // division leaves overwritten: no staging copy for a caller that fills the message in
    // place.
    void remainder(uint8_t* codeword) const;

private:
    int32_t n_, k_;
    std::vector<uint8_t> products_;  // row b < 2^m: b·g_0, …, b·g_(n−k−1)
};

}  // namespace rsl
