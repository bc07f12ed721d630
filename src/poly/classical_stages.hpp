// The classical decoder's stages on bytes, one kernel each: errata locator (Berlekamp–Massey),
// its roots (Chien), their values (Forney). rsl_engine's kernels (classical.hpp) and the batch
// errors-and-erasures decoder (errata.hpp) are both made of them. They trust their arguments:
// field elements only, sizes in range, buffers as long as stated (FLINT's _nmod_poly_*).
//
// Legend: S syndromes, Γ the erasure locator, Lam (Λ) the errata locator, B the correction
// polynomial, L the register length, Ω the errata evaluator, X = α^p the locator of position p.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gf/field.hpp"

namespace rsl {

// Γ(x) = Π (1 + α^(p_j)·x) over the c positions p_j in 0 … 255, into Lam[0 … c].
// Every kernel here works in F, the default field unless given.
void locator_of_positions(const int32_t* positions, std::size_t c, uint8_t* Lam,
                          const Field& F = default_field());

// Berlekamp–Massey's register when its run ends: Λ in Lam, zero past `top`; B = x^shift·B0
// with B0 in B[0 … topB]; L the register length.
struct Register {
    std::size_t L, top, topB, shift;
};

// Massey's iteration over S[f … len), started from Λ = B = Γ, Γ of degree f given in
// Lam[0 … f] (f = 0 and Γ = 1: the plain iteration). L then counts the erasures among the
// errata, and the register grows when 2L ≤ r + f. marked is null or len flags: a marked step
// counts its discrepancy as non-zero whatever its value. Lam, B and T have room for len + 2
// bytes each, Lam's zero past f.
Register massey(const uint8_t* S, std::size_t len, const uint8_t* marked, std::size_t f,
                uint8_t* Lam, uint8_t* B, uint8_t* T, const Field& F = default_field());
Register massey_reference(const uint8_t* S, std::size_t len, const uint8_t* marked,
                          std::size_t f, uint8_t* Lam, uint8_t* B, uint8_t* T,
                          const Field& F = default_field());

// The positions p < m (m ≤ q1), increasing, with Λ(α^(−p)) = 0 for Λ = Lam[0 … D], D ≥ 1: at
// most max_roots of them into roots; returns how many there are, or max_roots + 1 when more.
int32_t chien_roots(const uint8_t* Lam, std::size_t D, int32_t m, int32_t* roots,
                    int32_t max_roots, const Field& F = default_field());
int32_t chien_roots_reference(const uint8_t* Lam, std::size_t D, int32_t m, int32_t* roots,
                              int32_t max_roots, const Field& F = default_field());

// Forney's values Y_j = X_j^(1−fcr)·Ω(X_j⁻¹) / Λ'(X_j⁻¹) at c of the positions p_j (in
// 0 … 255) where Λ, of degree L ≤ 255, has its L simple roots; Ω = S·Λ mod x^L from
// S_0 … S_(L−1). They solve Σ_j Y_j·X_j^(fcr+i) = S_i for i < L: syndromes taken at the
// generator's roots α^(fcr+i), fcr < q1.
void errata_values(const uint8_t* S, const uint8_t* Lam, int32_t L, const int32_t* positions,
                   std::size_t c, uint8_t* Y, const Field& F = default_field(),
                   uint32_t fcr = 0);
// The same values for c positions in lo … n − 1 (n ≤ q1) where Λ has L distinct roots, with Ω
// and Λ' evaluated along the whole run of positions rather than one position at a time: the
// faster from a few positions on.
void errata_values_run(const uint8_t* S, const uint8_t* Lam, int32_t L, int32_t lo, int32_t n,
                       const int32_t* positions, std::size_t c, uint8_t* Y,
                       const Field& F = default_field(), uint32_t fcr = 0);

}  // namespace rsl
