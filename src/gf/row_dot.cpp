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

void row_dots_prepare_none(uint8_t*, std::size_t) {}

void row_dots_reference(const uint8_t* a, std::size_t len, const uint8_t* b, std::size_t stride,
                        std::size_t nb, uint8_t* out) {
    for (std::size_t j = 0; j < nb; ++j) out[j] = row_dot_reference(a, b + j * stride, len);
}

// A variant's dot product, once per row of the block.
template <RowDot dot>
void dots_by_rows(const uint8_t* a, std::size_t len, const uint8_t* b, std::size_t stride,
                  std::size_t nb, uint8_t* out) {
    for (std::size_t j = 0; j < nb; ++j) out[j] = dot(a, b + j * stride, len);
}

constinit const Variants<RowDot> row_dot_variants({
    .reference = row_dot_reference,
    .scalar = row_dot_scalar,
#if defined(RSL_X86_KERNELS)
    .avx2 = row_dot_avx2,
    .gfni = row_dot_gfni,
#endif
});

constinit const Variants<RowDots> row_dots_variants({
    .reference = RowDots{row_dots_prepare_none, row_dots_reference},
    .scalar = RowDots{row_dots_prepare_none, dots_by_rows<row_dot_scalar>},
#if defined(RSL_X86_KERNELS)
    .avx2 = RowDots{row_dots_prepare_none, dots_by_rows<row_dot_avx2>},
    .gfni = RowDots{row_dots_prepare_phi, row_dots_gfni},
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
