#include "gf/row_axpy.hpp"

#include "gf/gf.hpp"
#include "gf/mul_tables.hpp"

namespace rsl {

void row_axpy_ref(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    for (std::size_t k = 0; k < len; ++k) dst[k] ^= gf_mul(f, src[k]);
}

void rows_axpy_ref(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                   std::size_t k, std::size_t len) {
    for (std::size_t i = 0; i < k; ++i) row_axpy_ref(dst, src + i * stride, g[i], len);
}

void col_axpy_ref(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                  const uint8_t* src, std::size_t len) {
    for (std::size_t r = 0; r < n; ++r)
        row_axpy_ref(rows + r * stride, src, rows[r * stride + c], len);
}

// The product table of f turns each byte into a lookup and an XOR, without the zero tests of
// gf_mul.
void row_axpy_scalar(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    if (f == 0) return;
    const uint8_t* fb = gf_mul_tables.mul[f];
    for (std::size_t k = 0; k < len; ++k) dst[k] ^= fb[src[k]];
}

void rows_axpy_scalar(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                      std::size_t k, std::size_t len) {
    for (std::size_t i = 0; i < k; ++i) row_axpy_scalar(dst, src + i * stride, g[i], len);
}

void col_axpy_scalar(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                     const uint8_t* src, std::size_t len) {
    for (std::size_t r = 0; r < n; ++r)
        row_axpy_scalar(rows + r * stride, src, rows[r * stride + c], len);
}

AxpyKernels axpy_kernels(Isa isa) {
    switch (isa) {
        case Isa::reference: return {row_axpy_ref, rows_axpy_ref, col_axpy_ref};
        case Isa::scalar: break;
#if defined(RSL_X86_KERNELS)
        case Isa::avx2: return {row_axpy_avx2, rows_axpy_avx2, col_axpy_avx2};
        case Isa::gfni_avx512: return {row_axpy_gfni, rows_axpy_gfni, col_axpy_gfni};
#else
        default: break;
#endif
    }
    return {row_axpy_scalar, rows_axpy_scalar, col_axpy_scalar};
}

void row_axpy(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    axpy_kernels(active_isa()).one(dst, src, f, len);
}

}  // namespace rsl
