// The inner step of Gauss–Jordan elimination over GF(2^8): dst ^= f·src over a contiguous row.
// It is where the nullspace spends its time, so it lives apart from the elimination: fast
// variants go beside row_axpy_ref, which stays the plain reference they are tested against.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rsl {

void row_axpy_ref(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);
void row_axpy(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);

}  // namespace rsl
