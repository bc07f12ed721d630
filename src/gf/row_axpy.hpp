// The inner steps of Gauss–Jordan elimination over GF(2^8) on contiguous byte rows:
//   one row:   dst ^= f·src
//   a block:   dst ^= Σ_{i<k} g[i]·src_i,  src_i = src + i·stride
//   a column:  row_r ^= row_r[c]·src for rows r < n, stride apart (src not among them)
//   a fan:     dst_i ^= f[i]·src for rows i < n anywhere (src not among them), src read once
//              for all of them: Kötter's update of every polynomial by the pivot
//   a shift:   r ← (x + c)·r on len + 1 bytes, r[len] being the product's new top: r[k] becomes
//              r[k − 1] ^ c·r[k], Kötter's step that raises the pivot's degree
// They are where the nullspace spends its time, so they live apart from the elimination, one
// variant per instruction set (common/dispatch.hpp). dst may equal src in the one-row form
// (f·x = x ^ (f ^ 1)·x scales a row in place).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/dispatch.hpp"
#include "gf/mul_tables.hpp"

namespace rsl {

// The three shapes of one instruction set, used together by the eliminations.
struct AxpyKernels {
    void (*one)(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);
    void (*block)(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                  std::size_t k, std::size_t len);
    void (*column)(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                   const uint8_t* src, std::size_t len);
    void (*fan)(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
                std::size_t len);
    void (*shift)(uint8_t* r, uint8_t c, std::size_t len);
};

extern const Variants<AxpyKernels> axpy_variants;

void row_axpy_reference(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);
void rows_axpy_reference(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
                         std::size_t k, std::size_t len);
void col_axpy_reference(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                        const uint8_t* src, std::size_t len);
void fan_axpy_reference(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
                        std::size_t len);
void shift_axpy_reference(uint8_t* r, uint8_t c, std::size_t len);

// dst ^= f·src with the kernels of active_isa().
void row_axpy(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);

// The three shapes in any field GF(2^m) (gf/field.hpp), given its product tables t; in the
// reference slot, the scalar table kernels. Bytes must be elements of that field.
struct FieldAxpyKernels {
    void (*one)(const MulTables& t, uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len);
    void (*block)(const MulTables& t, uint8_t* dst, const uint8_t* src, std::size_t stride,
                  const uint8_t* g, std::size_t k, std::size_t len);
    void (*column)(const MulTables& t, uint8_t* rows, std::size_t n, std::size_t stride,
                   std::size_t c, const uint8_t* src, std::size_t len);
    void (*fan)(const MulTables& t, uint8_t* const* dst, const uint8_t* f, std::size_t n,
                const uint8_t* src, std::size_t len);
    void (*shift)(const MulTables& t, uint8_t* r, uint8_t c, std::size_t len);
};

extern const Variants<FieldAxpyKernels> field_axpy_variants;

}  // namespace rsl
