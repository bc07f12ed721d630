#include "poly/gf_simd.hpp"

#include <cstring>
#include <memory>

#include "common/cpu.hpp"
#include "gf/gf.hpp"

namespace rsl {

namespace {

// Shift-and-add product modulo x^8 + x^4 + x^3 + x^2 + 1.
uint8_t mul_11d(uint8_t a, uint8_t b) {
    unsigned p = 0, x = a;
    for (; b != 0; b >>= 1, x = (x << 1) ^ ((x & 0x80) ? 0x11d : 0)) p ^= (b & 1) ? x : 0;
    return static_cast<uint8_t>(p);
}

std::unique_ptr<GfSimdTables> build_tables() {
    auto T = std::make_unique<GfSimdTables>();
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned b = 0; b < 256; ++b) T->mul[a][b] = mul_11d(uint8_t(a), uint8_t(b));
    for (unsigned j = 0; j < 255; ++j) {
        uint8_t alpha_j = 1;  // α^j
        for (unsigned e = 0; e < j; ++e) alpha_j = T->mul[alpha_j][2];
        uint8_t v = 1;
        for (std::size_t l = 0; l < GfSimdTables::power_row; ++l)
            T->power[j][l] = v, v = T->mul[v][alpha_j];
    }
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned x = 0; x < 16; ++x) {
            T->nib_lo[a][x] = T->mul[a][x];
            T->nib_hi[a][x] = T->mul[a][x << 4];
        }
        // Output bit i of a·b is the parity of b masked by byte 7 − i of the matrix, whose bit
        // k says whether a·α^k has bit i.
        uint64_t m = 0;
        for (unsigned i = 0; i < 8; ++i) {
            unsigned row = 0;
            for (unsigned k = 0; k < 8; ++k) row |= ((T->mul[a][1u << k] >> i) & 1u) << k;
            m |= uint64_t{row} << (8 * (7 - i));
        }
        T->affine[a] = m;
    }
    return T;
}

}  // namespace

const GfSimdTables& gf_simd_tables() {
    static const std::unique_ptr<GfSimdTables> tables = build_tables();
    return *tables;
}

// Horner per point with the log/antilog product, as poly_eval does it.
void eval_alpha_powers_reference(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                                 uint8_t* out) {
    for (unsigned t = 0; t < count; ++t) {
        const uint8_t x = gf_pow[l0 + t];
        uint8_t acc = 0;
        for (std::size_t j = len; j-- > 0;) acc = gf_mul(acc, x) ^ c[j];
        out[t] = acc;
    }
}

void eval_alpha_powers_scalar(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                              uint8_t* out) {
    const GfSimdTables& T = gf_simd_tables();
    std::memset(out, 0, count);
    for (std::size_t j = 0; j < len; ++j) {
        if (c[j] == 0) continue;
        const uint8_t* cm = T.mul[c[j]];
        const uint8_t* row = T.power[j % 255] + l0;
        for (unsigned t = 0; t < count; ++t) out[t] ^= cm[row[t]];
    }
}

void eval_alpha_powers(const uint8_t* c, std::size_t len, unsigned l0, unsigned count,
                       uint8_t* out) {
    switch (active_isa()) {
        case Isa::reference: return eval_alpha_powers_reference(c, len, l0, count, out);
        case Isa::scalar: return eval_alpha_powers_scalar(c, len, l0, count, out);
        case Isa::avx2: return eval_alpha_powers_avx2(c, len, l0, count, out);
        case Isa::gfni_avx512: return eval_alpha_powers_gfni_avx512(c, len, l0, count, out);
    }
}

void gf_axpy_reference(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    for (std::size_t l = 0; l < len; ++l) dst[l] ^= gf_mul(src[l], f);
}

void gf_axpy_scalar(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    const uint8_t* fm = gf_simd_tables().mul[f];
    for (std::size_t l = 0; l < len; ++l) dst[l] ^= fm[src[l]];
}

void gf_axpy(uint8_t* dst, const uint8_t* src, uint8_t f, std::size_t len) {
    switch (active_isa()) {
        case Isa::reference: return gf_axpy_reference(dst, src, f, len);
        case Isa::scalar: return gf_axpy_scalar(dst, src, f, len);
        case Isa::avx2: return gf_axpy_avx2(dst, src, f, len);
        case Isa::gfni_avx512: return gf_axpy_gfni_avx512(dst, src, f, len);
    }
}

}  // namespace rsl
