// The instruction-set variants of the field kernels, which their tables in row_axpy.cpp,
// fold.cpp and alpha_powers.cpp choose among. Private to gf/: everyone else goes through a
// table or a family's entry point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gf/mul_tables.hpp"

namespace rsl {

void row_axpy_scalar(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);
void row_axpy_avx2(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);
void row_axpy_gfni(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);

void rows_axpy_scalar(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                      std::size_t k, std::size_t len);
void rows_axpy_avx2(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                    std::size_t k, std::size_t len);
void rows_axpy_gfni(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                    std::size_t k, std::size_t len);

void col_axpy_scalar(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                     const uint8_t* src, std::size_t len);
void col_axpy_avx2(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                   const uint8_t* src, std::size_t len);
void col_axpy_gfni(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                   const uint8_t* src, std::size_t len);

void fan_axpy_scalar(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
                     std::size_t len);
void fan_axpy_avx2(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
                   std::size_t len);
void fan_axpy_gfni(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
                   std::size_t len);

void shift_axpy_scalar(uint8_t* r, uint8_t c, std::size_t len);
void shift_axpy_avx2(uint8_t* r, uint8_t c, std::size_t len);
void shift_axpy_gfni(uint8_t* r, uint8_t c, std::size_t len);

void fold32_scalar(const uint8_t* r, std::size_t len, uint8_t c, uint8_t* out);
void fold32_avx2(const uint8_t* r, std::size_t len, uint8_t c, uint8_t* out);

// The same kernels in the field of the product tables t (gf/field.hpp).
void row_axpy_scalar_in(const MulTables& t, uint8_t* dst, const uint8_t* src, uint8_t f,
                        std::size_t len);
void row_axpy_avx2_in(const MulTables& t, uint8_t* dst, const uint8_t* src, uint8_t f,
                      std::size_t len);
void row_axpy_gfni_in(const MulTables& t, uint8_t* dst, const uint8_t* src, uint8_t f,
                      std::size_t len);
void rows_axpy_scalar_in(const MulTables& t, uint8_t* dst, const uint8_t* src,
                         std::size_t stride, const uint8_t* g, std::size_t k, std::size_t len);
void rows_axpy_avx2_in(const MulTables& t, uint8_t* dst, const uint8_t* src, std::size_t stride,
                       const uint8_t* g, std::size_t k, std::size_t len);
void rows_axpy_gfni_in(const MulTables& t, uint8_t* dst, const uint8_t* src, std::size_t stride,
                       const uint8_t* g, std::size_t k, std::size_t len);
void col_axpy_scalar_in(const MulTables& t, uint8_t* rows, std::size_t n, std::size_t stride,
                        std::size_t c, const uint8_t* src, std::size_t len);
void col_axpy_avx2_in(const MulTables& t, uint8_t* rows, std::size_t n, std::size_t stride,
                      std::size_t c, const uint8_t* src, std::size_t len);
void col_axpy_gfni_in(const MulTables& t, uint8_t* rows, std::size_t n, std::size_t stride,
                      std::size_t c, const uint8_t* src, std::size_t len);
void fan_axpy_scalar_in(const MulTables& t, uint8_t* const* dst, const uint8_t* f,
                        std::size_t n, const uint8_t* src, std::size_t len);
void fan_axpy_avx2_in(const MulTables& t, uint8_t* const* dst, const uint8_t* f, std::size_t n,
                      const uint8_t* src, std::size_t len);
void fan_axpy_gfni_in(const MulTables& t, uint8_t* const* dst, const uint8_t* f, std::size_t n,
                      const uint8_t* src, std::size_t len);
void shift_axpy_scalar_in(const MulTables& t, uint8_t* r, uint8_t c, std::size_t len);
void shift_axpy_avx2_in(const MulTables& t, uint8_t* r, uint8_t c, std::size_t len);
void shift_axpy_gfni_in(const MulTables& t, uint8_t* r, uint8_t c, std::size_t len);
void fold32_scalar_in(const MulTables& t, const uint8_t* r, std::size_t len, uint8_t c,
                      uint8_t* out);
void fold32_avx2_in(const MulTables& t, const uint8_t* r, std::size_t len, uint8_t c,
                    uint8_t* out);

uint8_t row_dot_scalar(const uint8_t* a, const uint8_t* b, std::size_t len);
uint8_t row_dot_avx2(const uint8_t* a, const uint8_t* b, std::size_t len);
uint8_t row_dot_gfni(const uint8_t* a, const uint8_t* b, std::size_t len);
void row_dots_prepare_phi(uint8_t* b, std::size_t len);
void row_dots_gfni(const uint8_t* a, std::size_t len, const uint8_t* b, std::size_t stride,
                   std::size_t nb, uint8_t* out);
void row_dots_scaled_gfni(uint8_t* out, const std::size_t* off, const std::size_t* len,
                          const uint8_t* c, std::size_t rows, const uint8_t* x);
void row_times_gfni(uint8_t* dst, const uint8_t* a, std::size_t len);
void row_dots32_avx2(const uint8_t* a, const uint8_t* multiples, std::size_t n, uint8_t* out);
uint8_t row_dot_scalar_in(const MulTables& t, const uint8_t* a, const uint8_t* b,
                          std::size_t len);
uint8_t row_dot_avx2_in(const MulTables& t, const uint8_t* a, const uint8_t* b, std::size_t len);
uint8_t row_dot_gfni_in(const MulTables& t, const uint8_t* a, const uint8_t* b, std::size_t len);

struct Field;
struct ByteMap;

void map_bytes_scalar(const ByteMap& M, const uint8_t* src, std::size_t len, uint8_t* dst,
                      bool reversed);
void map_bytes_avx2(const ByteMap& M, const uint8_t* src, std::size_t len, uint8_t* dst,
                    bool reversed);
void map_bytes_gfni(const ByteMap& M, const uint8_t* src, std::size_t len, uint8_t* dst,
                    bool reversed);

void eval_alpha_powers_scalar(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                              uint8_t* out, const Field& F);
void eval_alpha_powers_avx2(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                            uint8_t* out, const Field& F);
void eval_alpha_powers_gfni(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                            uint8_t* out, const Field& F);

// The rows the eval_alpha_powers variants multiply: power[j][l] = α^(j·l mod q1) for j < q1
// and l < power_row; rows run past 255 so that whole vectors starting below 256 stay inside.
// Plain arrays, so that the variant files, compiled for other instruction sets, instantiate no
// inline library code the rest of the core could end up sharing.
struct PowerRows {
    static constexpr std::size_t power_row = 320;
    uint8_t power[255][power_row];
};
// F's rows: the default field's are built on first use, any other's with the field.
const PowerRows& power_rows(const Field& F);
std::unique_ptr<PowerRows> build_power_rows(const Field& F);

// The product tables of GF(2)[x]/prim, prim of degree m (gf/field.hpp says how a smaller field
// fills them).
void fill_mul_tables(MulTables& t, unsigned prim, int m);

}  // namespace rsl
