#include "gf/row_dot.hpp"

#include "gf/gf.hpp"
#include "variants.hpp"

namespace rsl {

uint8_t row_dot_reference(const uint8_t* a, const uint8_t* b, std::size_t len) {
    uint8_t s = 0;
    for (std::size_t k = 0; k < len; ++k) s ^= gf_mul(a[k], b[k]);
    return s;
}

uint8_t row_dot_scalar_in(const MulTables& t, const uint8_t* a, const uint8_t* b,
                          std::size_t len) {
    uint8_t s = 0;
    for (std::size_t k = 0; k < len; ++k) s ^= t.mul[a[k]][b[k]];
    return s;
}

uint8_t row_dot_scalar(const uint8_t* a, const uint8_t* b, std::size_t len) {
    return row_dot_scalar_in(gf_mul_tables, a, b, len);
}

constinit const Variants<RowDot> row_dot_variants({
    .reference = row_dot_reference,
    .scalar = row_dot_scalar,
#if defined(RSL_X86_KERNELS)
    .avx2 = row_dot_avx2,
    .gfni = row_dot_gfni,
#endif
});

constinit const Variants<FieldRowDot> field_row_dot_variants({
    .reference = row_dot_scalar_in,
#if defined(RSL_X86_KERNELS)
    .avx2 = row_dot_avx2_in,
    .gfni = row_dot_gfni_in,
#endif
});

}  // namespace rsl
