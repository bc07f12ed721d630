// The field arithmetic the interpolation and the elimination run on, as one kernel set: the row
// kernels, the fold and the dot product of active_isa() and the scalar products, bound to one
// field.
//
// Two sets with the same members: the default field's, whose kernels read the process-wide
// tables straight away, and any field's, whose kernels are handed that field's tables. The
// algorithms are templates over the set, so the default field keeps its own kernels and pays
// nothing for the others.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/cpu.hpp"
#include "gf/field.hpp"
#include "gf/fold.hpp"
#include "gf/gf.hpp"
#include "gf/row_axpy.hpp"
#include "gf/row_dot.hpp"

namespace rsl {

struct DefaultRowOps {
    AxpyKernels k = axpy_variants.active();
    Fold32 fold = fold32_variants.active();
    RowDot d = row_dot_variants.active();
    RowDots ds = row_dots_variants.active();
    RowDots32 d32 = row_dots32_variants.active();
    // The largest multiplicity whose Taylor tables cost less as dot products with the values of
    // the derivatives of every monomial (m(m + 1)/2 of them per point, each chunk one
    // multiplication with GFNI) than through folds; 0 where a dot product is no multiplication.
    int32_t taylor_by_dots = active_isa() == Isa::gfni ? 3 : 0;

    void one(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) const {
        k.one(dst, src, f, len);
    }
    void block(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
               std::size_t n, std::size_t len) const {
        k.block(dst, src, stride, g, n, len);
    }
    void column(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                const uint8_t* src, std::size_t len) const {
        k.column(rows, n, stride, c, src, len);
    }
    void fan(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
             std::size_t len) const {
        k.fan(dst, f, n, src, len);
    }
    void shift(uint8_t* r, uint8_t c, std::size_t len) const { k.shift(r, c, len); }
    void fold32(const uint8_t* r, std::size_t len, uint8_t c, uint8_t* out) const {
        fold(r, len, c, out);
    }
    uint8_t dot(const uint8_t* a, const uint8_t* b, std::size_t len) const { return d(a, b, len); }
    void dots(const uint8_t* a, std::size_t len, const uint8_t* b, std::size_t stride,
              std::size_t nb, uint8_t* out) const {
        ds.dots(a, len, b, stride, nb, out);
    }
    void scaled(uint8_t* out, const std::size_t* off, const std::size_t* len, const uint8_t* c,
                std::size_t rows, const uint8_t* x) const {
        ds.scaled(out, off, len, c, rows, x);
    }
    void times(uint8_t* dst, const uint8_t* a, std::size_t len) const { ds.times(dst, a, len); }
    void dots32(const uint8_t* a, const uint8_t* multiples, std::size_t n, uint8_t* out) const {
        d32(a, multiples, n, out);
    }
    static uint8_t mul(uint8_t a, uint8_t b) { return gf_mul(a, b); }
    static uint8_t inv(uint8_t a) { return gf_inv(a); }
    static const uint8_t* mul_row(uint8_t f) { return gf_mul_tables.mul[f]; }
};

struct FieldRowOps {
    explicit FieldRowOps(const Field& field) : F(&field) {}
    const Field* F;
    FieldAxpyKernels k = field_axpy_variants.active();
    FieldFold32 fold = field_fold32_variants.active();
    FieldRowDot d = field_row_dot_variants.active();
    int32_t taylor_by_dots = 0;

    void one(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) const {
        k.one(*F->tables, dst, src, f, len);
    }
    void block(uint8_t* dst, const uint8_t* src, std::size_t stride, const uint8_t* g,
               std::size_t n, std::size_t len) const {
        k.block(*F->tables, dst, src, stride, g, n, len);
    }
    void column(uint8_t* rows, std::size_t n, std::size_t stride, std::size_t c,
                const uint8_t* src, std::size_t len) const {
        k.column(*F->tables, rows, n, stride, c, src, len);
    }
    void fan(uint8_t* const* dst, const uint8_t* f, std::size_t n, const uint8_t* src,
             std::size_t len) const {
        k.fan(*F->tables, dst, f, n, src, len);
    }
    void shift(uint8_t* r, uint8_t c, std::size_t len) const { k.shift(*F->tables, r, c, len); }
    void fold32(const uint8_t* r, std::size_t len, uint8_t c, uint8_t* out) const {
        fold(*F->tables, r, len, c, out);
    }
    uint8_t dot(const uint8_t* a, const uint8_t* b, std::size_t len) const {
        return d(*F->tables, a, b, len);
    }
    void dots(const uint8_t* a, std::size_t len, const uint8_t* b, std::size_t stride,
              std::size_t nb, uint8_t* out) const {
        for (std::size_t j = 0; j < nb; ++j) out[j] = dot(a, b + j * stride, len);
    }
    void scaled(uint8_t* out, const std::size_t* off, const std::size_t* len, const uint8_t* c,
                std::size_t rows, const uint8_t* x) const {
        for (std::size_t i = 0; i < rows; ++i) {
            const uint8_t* times_c = mul_row(c[i]);
            for (std::size_t X = 0; X < len[i]; ++X) out[off[i] + X] = times_c[x[X]];
        }
    }
    void times(uint8_t* dst, const uint8_t* a, std::size_t len) const {
        for (std::size_t k = 0; k < len; ++k) dst[k] = mul_row(dst[k])[a[k]];
    }
    uint8_t mul(uint8_t a, uint8_t b) const { return F->mul(a, b); }
    uint8_t inv(uint8_t a) const { return F->inv(a); }
    const uint8_t* mul_row(uint8_t f) const { return F->tables->mul[f]; }
};

}  // namespace rsl
