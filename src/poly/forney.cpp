// The locator of known positions and Forney's values at them. With the first consecutive root
// α^fcr the syndromes are S_i = Σ Y·X^(fcr+i) over the errata X = α^p with values Y.
#include "gf/alpha_powers.hpp"
#include "gf/gf.hpp"
#include "gf/mul_tables.hpp"
#include "poly/classical_stages.hpp"

namespace rsl {

namespace {

// The logarithms of p's coefficients, none for a zero coefficient.
constexpr uint16_t no_log = 0xffff;
void logs_of(const uint8_t* p, int32_t len, uint16_t* logs, const Field& F) {
    for (int32_t j = 0; j < len; ++j) logs[j] = p[j] != 0 ? F.log[p[j]] : no_log;
}

// p(α^(−pos·stride)) from the logarithms of p, one table read per non-zero coefficient.
uint8_t eval_at_inverse(const uint16_t* logs, int32_t len, int32_t pos, int32_t stride,
                        const Field& F) {
    const auto q1 = static_cast<int32_t>(F.q1);
    const int32_t step = (q1 - pos) % q1 * stride % q1;
    uint8_t acc = 0;
    int32_t e = 0;
    for (int32_t j = 0; j < len; ++j) {
        if (logs[j] != no_log) acc ^= F.exp[static_cast<std::size_t>(logs[j] + e)];
        e += step;
        if (e >= q1) e -= q1;
    }
    return acc;
}

}  // namespace

void locator_of_positions(const int32_t* positions, std::size_t c, uint8_t* Lam, const Field& F) {
    const auto& mul = F.tables->mul;
    const uint8_t* pow = F.pow;
    Lam[0] = 1;
    for (std::size_t f = 1; f <= c; ++f) {
        const uint8_t* times_X = mul[pow[static_cast<std::size_t>(positions[f - 1])]];
        Lam[f] = 0;
        for (std::size_t j = f; j >= 1; --j) Lam[j] ^= times_X[Lam[j - 1]];
    }
}

// Ω = S·Λ mod x^L has degree below L. Λ'(x) = Σ_{j odd} Λ_j·x^(j−1), the odd coefficients as
// a polynomial in x², does not vanish at a simple root. The syndromes of the values Y·X^fcr at
// the roots α^i are those of Y at α^(fcr+i): the formula for fcr = 0 gives Y·X^fcr, and the
// factor X^(1−fcr) in place of X takes X^fcr back off.
namespace {

void evaluator(const uint8_t* S, const uint8_t* Lam, int32_t L, uint8_t* Om, const Field& F) {
    const auto& mul = F.tables->mul;
    for (int32_t i = 0; i < L; ++i) {
        uint8_t acc = 0;
        for (int32_t j = 0; j <= i; ++j) acc ^= mul[Lam[j]][S[i - j]];
        Om[i] = acc;
    }
}

}  // namespace

void errata_values(const uint8_t* S, const uint8_t* Lam, int32_t L, const int32_t* positions,
                   std::size_t c, uint8_t* Y, const Field& F, uint32_t fcr) {
    uint8_t Om[256];
    evaluator(S, Lam, L, Om, F);
    uint8_t D[128];
    const int32_t dlen = (L + 1) / 2;
    for (int32_t i = 0; i < dlen; ++i) D[i] = Lam[2 * i + 1];
    uint16_t logOm[256], logD[128];
    logs_of(Om, L, logOm, F);
    logs_of(D, dlen, logD, F);
    const uint32_t q1 = F.q1, e1 = (1 + q1 - fcr % q1) % q1;  // 1 − fcr mod q1
    for (std::size_t j = 0; j < c; ++j) {
        const int32_t p = positions[j];
        const uint8_t den = eval_at_inverse(logD, dlen, p, 2, F);
        const uint8_t num = eval_at_inverse(logOm, L, p, 1, F);
        const uint32_t e = static_cast<uint32_t>(p) * e1 % q1;
        Y[j] = F.mul(F.pow[e], F.div(num, den));
    }
}

}  // namespace rsl

namespace rsl {

// x·Λ'(x) is Λ's odd part Λ_o(x) in characteristic 2, so Y = X^(−fcr)·Ω(X⁻¹) / Λ_o(X⁻¹); both
// are evaluated at every point X⁻¹ = α^(q1 − p) of the run at once, point t of it standing for
// position n − 1 − t (as the Chien search runs).
void errata_values_run(const uint8_t* S, const uint8_t* Lam, int32_t L, int32_t lo, int32_t n,
                       const int32_t* positions, std::size_t c, uint8_t* Y, const Field& F,
                       uint32_t fcr) {
    if (c == 0) return;
    uint8_t Om[256], odd[256], at_Om[256], at_odd[256];
    evaluator(S, Lam, L, Om, F);
    for (int32_t j = 0; j <= L; ++j) odd[j] = (j & 1) != 0 ? Lam[j] : 0;
    const auto l0 = F.q1 + 1 - static_cast<uint32_t>(n), count = static_cast<uint32_t>(n - lo);
    eval_alpha_powers(Om, static_cast<std::size_t>(L), l0, count, at_Om, F);
    eval_alpha_powers(odd, static_cast<std::size_t>(L) + 1, l0, count, at_odd, F);
    const uint32_t q1 = F.q1;
    for (std::size_t j = 0; j < c; ++j) {
        const auto p = static_cast<uint32_t>(positions[j]);
        const auto t = static_cast<std::size_t>(n - 1) - p;
        Y[j] = F.mul(F.pow[(q1 - fcr * p % q1) % q1], F.div(at_Om[t], at_odd[t]));
    }
}

}  // namespace rsl
