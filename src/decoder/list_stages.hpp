// Stages of the list-decoding path that stand on their own (the benchmarks time them one by
// one); wu_list_decode runs them in order between its trace records.
//
// Legend: Lam (Λ) and B from Berlekamp–Massey, K the number of series coefficients.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "decoder/decoder.hpp"
#include "decoder/params.hpp"
#include "poly/poly.hpp"

namespace rsl {

// The parameters at t_target; when they cannot make the interpolation solvable, those at the
// Guruswami–Sudan radius n − √((k − 1)·n), or nothing. ok is the first computation's verdict.
std::optional<WuParams> list_params(const DecodeContext& ctx, bool& ok);

// Whether the list path, given Berlekamp–Massey degrees L_Lam and L_B, gets as far as
// interpolating: parameters found, deg Λ and deg(x·B) within the radius, and a system small
// enough to solve.
bool list_path_interpolates(int32_t n, int32_t k, int32_t L_Lam, int32_t L_B, int32_t t_target);

// One rational interpolation point per code position, as build_interp takes them.
struct Points {
    Poly xs, ys;
    std::vector<bool> at_infinity;
};

// Position p gives x = α^(−p), y = Λ(x) / (x·B(x)), at infinity where x·B(x) = 0. Past 255
// positions the points repeat with period 255.
Points interpolation_points(const DecodeContext& ctx);

// Hensel lifting (64 starting roots), or the Roth–Ruckenstein search (256 series) when it
// finds nothing.
std::vector<Poly> series_roots(const BiPoly& Q, int32_t K);

}  // namespace rsl
