// Parameters of the list decoder, from the code and the Berlekamp–Massey degrees.
//
// Legend: t = decoding radius, t0 = classical radius, m = multiplicity, Ly = y-degree bound,
// LQ = (1, w)-weighted degree bound, w = weight of y, Ls + 1 = series coefficients wanted,
// L_Lam = deg Λ, L_xB = deg(x·B).
#pragma once

#include <cstdint>

namespace rsl {

struct WuParams {
    int32_t t, t0, m, Ly, LQ, w, Ls, L_xB;
    bool ok;  // the degree search found bounds that make the interpolation solvable
};

// t < 0 asks for the largest radius the code allows.
WuParams wu_params(int32_t n, int32_t k, int32_t L_Lam, int32_t L_B, int32_t t = -1);

}  // namespace rsl
