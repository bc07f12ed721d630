// The entry points: the fourteen functions rsl_engine registers (and correct_at_positions, and
// the code check of rsl._native's batch functions), taking whatever integers a caller passes.
// Every rule about how such integers become field elements, sizes and lengths lives here, once;
// the kernels they call take field elements and trust them (FLINT's nmod_poly_* beside
// _nmod_poly_*).
//
// The rules, each with its reason:
// - A field element is the low byte of an integer (of its two's complement: −1 is 255). The
//   tables have 256 entries, and callers' values are not range-checked (there is no error for
//   300), so every product, inverse and table lookup sees the low byte.
// - A constant term takes part whole. Horner's rule XORs each coefficient in whole and reduces
//   only the running value before the next product, so the bits above the byte of p_0 reach the
//   value of p: peval's result, and every syndrome of a word whose entry 0 has them. Such a
//   word is therefore no codeword and can never be corrected into one.
// - Zero is the integer 0: a coefficient of 256 is non-zero. It counts for a degree (Chien's
//   search tests deg Λ positions' worth of terms) and for Berlekamp–Massey's discrepancy test,
//   though it is the field's zero in every product.
// - Message parts are copied whole: a corrected word is the received word XOR the error values,
//   so the bits above the byte of a message symbol come back in the message.
// - Sizes from callers' integers are signed 32-bit, wrapping (n − k of INT32_MAX and −1 is
//   negative), and a negative size is the standard containers' length error, "vector too long".
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "decoder/params.hpp"
#include "interp/interp.hpp"
#include "poly/poly.hpp"

namespace rsl::entry {

Poly pmul(const Poly& a, const Poly& b);
int32_t peval(const Poly& p, int32_t x);
std::pair<Poly, Poly> berlekamp_massey(const Poly& S);
ByteMatrix build_interp(const Poly& xs, const Poly& ys, const std::vector<bool>& at_infinity,
                        int32_t m, const MonomialList& monomials, int32_t Ly);
Matrix nullspace(const Matrix& A);
Poly chien_search(const Poly& Lam, int32_t n);
std::vector<Poly> hensel_series(const BiPoly& Q, int32_t K, int32_t max_roots);
std::vector<Poly> rr_series(const BiPoly& Q, int32_t K, int32_t max_br);
MonomialList monomial_list(int32_t Ly, int32_t LQ, int32_t w);
BiPoly vec_to_Q(const Poly& v, const MonomialList& monomials, int32_t Ly);
WuParams wu_params(int32_t n, int32_t k, int32_t L_Lam, int32_t L_B, int32_t t);
std::vector<Poly> recover_from_series(int32_t n, int32_t k, const Poly& s, const Poly& Lam,
                                      const Poly& B, int32_t L_Lam, int32_t L_xB, int32_t t,
                                      int32_t unused, const Poly& received);
std::vector<Poly> wu_decode(int32_t n, int32_t k, const Poly& received, int32_t t_target);
Poly rs_syndromes(int32_t n, int32_t k, const Poly& received);

// The message part of received corrected at the given positions, or empty.
Poly correct_at_positions(int32_t n, int32_t k, const Poly& positions, const Poly& received);

// The codes the batch decoders behind rsl._native serve, 1 <= k < n <= 255: a code position is
// a power of α, of which GF(2^8) has 255. Others are std::invalid_argument (ValueError).
void check_batch_code(int32_t n, int32_t k);

}  // namespace rsl::entry
