#include "poly/encode.hpp"

#include <cstring>

#include "gf/field.hpp"

namespace rsl {

void rs_generator(int32_t n, int32_t k, uint8_t* g, const Field& F, uint32_t fcr) {
    const auto& mul = F.tables->mul;
    const int32_t nk = n - k;
    g[0] = 1;
    for (int32_t i = 0; i < nk; ++i) {
        const uint8_t a = F.pow[(fcr + static_cast<uint32_t>(i)) % F.q1];
        g[i + 1] = g[i];  // x·g + α^i·g, the top coefficient first
        for (int32_t j = i; j >= 1; --j) g[j] = g[j - 1] ^ mul[g[j]][a];
        g[0] = mul[g[0]][a];
    }
}

// The remainder by the shift register of g: each message symbol, highest first, feeds back
// through the generator's coefficients.
void rs_encode(int32_t n, int32_t k, const uint8_t* g, const uint8_t* msg, uint8_t* codeword,
               const Field& F) {
    // The table's address in a local: read through F, it would be read again after every byte
    // stored into the codeword (a byte may alias anything), on the feedback's critical path.
    const auto& mul = F.tables->mul;
    const int32_t nk = n - k;
    uint8_t* rem = codeword;
    std::memset(rem, 0, static_cast<std::size_t>(nk));
    for (int32_t i = k - 1; i >= 0; --i) {
        const uint8_t fb = msg[i] ^ (nk > 0 ? rem[nk - 1] : 0);
        const uint8_t* row = mul[fb];
        for (int32_t j = nk - 1; j >= 1; --j) rem[j] = rem[j - 1] ^ row[g[j]];
        if (nk > 0) rem[0] = row[g[0]];
    }
    std::memcpy(codeword + nk, msg, static_cast<std::size_t>(k));
}

SystematicEncoder::SystematicEncoder(int32_t n, int32_t k, const Field& F, uint32_t fcr)
    : n_(n), k_(k), products_(F.size * static_cast<std::size_t>(n - k)) {
    uint8_t g[256];
    rs_generator(n, k, g, F, fcr);
    const auto nk = static_cast<std::size_t>(n - k);
    for (std::size_t b = 0; b < F.size; ++b)
        for (std::size_t j = 0; j < nk; ++j) products_[b * nk + j] = F.tables->mul[b][g[j]];
}

// Long division of x^(n−k)·m(x) by the monic g in place in the codeword: each quotient symbol
// is the word's current top symbol, and subtracting its multiple of g touches the n − k places
// below it. The division clears the message places, so the message is put back at the end.
void SystematicEncoder::encode(const uint8_t* msg, uint8_t* codeword) const {
    const auto nk = static_cast<std::size_t>(n_ - k_), k = static_cast<std::size_t>(k_);
    std::memcpy(codeword + nk, msg, k);
    remainder(codeword);
    std::memcpy(codeword + nk, msg, k);
}

void SystematicEncoder::remainder(uint8_t* codeword) const {
    const auto nk = static_cast<std::size_t>(n_ - k_), k = static_cast<std::size_t>(k_);
    std::memset(codeword, 0, nk);
    for (std::size_t i = k; i-- > 0;) {
        const uint8_t* row = products_.data() + static_cast<std::size_t>(codeword[i + nk]) * nk;
        uint8_t* below = codeword + i;
        for (std::size_t j = 0; j < nk; ++j) below[j] ^= row[j];
    }
}

}  // namespace rsl
