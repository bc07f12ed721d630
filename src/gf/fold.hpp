// A polynomial folded onto 32 coefficients: out[s] = Σ_t r[s + 32·t]·c^t, s < 32, that is
// r mod (x^32 + c) — with c = x0^32 this is r mod (x + x0)^32 in characteristic 2, which keeps
// every Hasse derivative of order below 32 at x0. Horner's rule in c, 32 coefficients at a
// time; the variants beside fold32_ref are tested against it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/cpu.hpp"

namespace rsl {

void fold32_ref(const uint8_t* r, std::size_t len, uint8_t c, uint8_t* out);
void fold32_scalar(const uint8_t* r, std::size_t len, uint8_t c, uint8_t* out);
void fold32_avx2(const uint8_t* r, std::size_t len, uint8_t c, uint8_t* out);

using Fold32 = void (*)(const uint8_t* r, std::size_t len, uint8_t c, uint8_t* out);

// The variant of one instruction set (AVX2's for GFNI + AVX-512 as well).
Fold32 fold32_kernel(Isa isa);

}  // namespace rsl
