// Errors-and-erasures decoding: erasure locator Γ, Berlekamp–Massey started from Γ (so the
// errata locator Λ = Γ·σ comes out whole), Chien search, Forney's error values.
//
// With the first consecutive root α^0 the syndromes are S_i = Σ Y·X^i over the errata X = α^p
// with values Y, and Forney's formula reads Y = X·Ω(X⁻¹) / Λ'(X⁻¹).
#include "poly/errata.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/dispatch.hpp"
#include "gf/alpha_powers.hpp"
#include "gf/gf.hpp"
#include "gf/mul_tables.hpp"

namespace rsl {
namespace {

// Room for every degree the iteration can reach: deg(x^m·B) stays below n − k + 1 ≤ 255.
constexpr std::size_t room = 512;

inline uint8_t mul(uint8_t a, uint8_t b) { return gf_mul_tables.mul[a][b]; }

// The logarithms of p's coefficients, none for a zero coefficient.
constexpr uint16_t no_log = 0xffff;
void logs_of(const uint8_t* p, int32_t len, uint16_t* logs) {
    for (int32_t j = 0; j < len; ++j) logs[j] = p[j] != 0 ? gf_log[p[j]] : no_log;
}

// p(α^(−pos·stride)) from the logarithms of p, one table read per non-zero coefficient.
uint8_t eval_at_inverse(const uint16_t* logs, int32_t len, int32_t pos, int32_t stride) {
    const int32_t step = (255 - pos) % 255 * stride % 255;
    uint8_t acc = 0;
    int32_t e = 0;
    for (int32_t j = 0; j < len; ++j) {
        if (logs[j] != no_log) acc ^= gf_exp[static_cast<std::size_t>(logs[j] + e)];
        e += step;
        if (e >= 255) e -= 255;
    }
    return acc;
}

// Positions p < n with Λ(α^(−p)) = 0, in increasing order; stops counting past max_roots.
template <bool Fast>
int32_t chien(const uint8_t* Lam, int32_t L, int32_t n, int32_t* roots, int32_t max_roots) {
    int32_t count = 0;
    if constexpr (Fast) {
        // α^(−p) = α^(255 − p): position p is the point l = 255 − p, value n − 1 − p of the run
        // l = 256 − n … 255.
        uint8_t values[256 + 8];
        eval_alpha_powers(Lam, static_cast<std::size_t>(L) + 1, static_cast<unsigned>(256 - n),
                          static_cast<unsigned>(n), values);
        std::memset(values + n, 0xff, 8);
        // Eight values at a time: most words of eight hold no zero byte.
        constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        for (int32_t t = 0; t < n; t += 8) {
            uint64_t v;
            std::memcpy(&v, values + t, 8);
            if (((v - ones) & ~v & highs) == 0) continue;
            for (int32_t u = t; u < std::min(t + 8, n); ++u)
                if (values[u] == 0) {
                    if (count == max_roots) return count + 1;
                    roots[count++] = n - 1 - u;
                }
        }
        std::reverse(roots, roots + count);
    } else {
        for (int32_t p = 0; p < n; ++p) {
            const uint8_t x = gf_inv_pow[static_cast<std::size_t>(p)];
            uint8_t acc = 0;
            for (int32_t j = L; j >= 0; --j) acc = gf_mul(acc, x) ^ Lam[j];
            if (acc == 0) {
                if (count == max_roots) return count + 1;
                roots[count++] = p;
            }
        }
    }
    return count;
}

// Γ(x) = Π (1 + α^p·x) over the erased positions, into Lam; the number of erasures f, or
// −1 when there are more than the n − k syndromes can resolve.
int32_t erasure_locator(int32_t n, int32_t nk, const uint8_t* erased, uint8_t* Lam) {
    int32_t f = 0;
    if (erased == nullptr) return f;
    for (int32_t p = 0; p < n; ++p) {
        if (erased[p] == 0) continue;
        if (++f > nk) return -1;
        const uint8_t X = gf_pow[static_cast<std::size_t>(p)];
        for (int32_t j = f; j >= 1; --j) Lam[j] ^= mul(Lam[j - 1], X);
    }
    return f;
}

// Berlekamp–Massey over the syndromes the f erasures leave free, started from Λ = B = Γ: L
// counts errata, and the length change 2L ≤ r + f is the usual one with the erasures already
// in L. Returns L when Λ has exactly that degree, else −1.
int32_t errata_locator(const uint8_t* S, int32_t nk, int32_t f, uint8_t* Lam) {
    uint8_t B[room] = {}, T[room];
    std::memcpy(B, Lam, static_cast<std::size_t>(f) + 1);
    int32_t L = f, top = f, topB = f, m = 1;
    uint8_t b = 1;
    for (int32_t r = f; r < nk; ++r) {
        uint8_t delta = S[r];
        for (int32_t j = 1; j <= std::min(top, r); ++j) delta ^= mul(Lam[j], S[r - j]);
        if (delta == 0) {
            ++m;
            continue;
        }
        const uint8_t* coef = gf_mul_tables.mul[gf_div(delta, b)];
        const bool longer = 2 * L <= r + f;
        const int32_t topT = top;
        if (longer) std::memcpy(T, Lam, static_cast<std::size_t>(top) + 1);
        for (int32_t j = 0; j <= topB; ++j) Lam[j + m] ^= coef[B[j]];  // Λ −= (Δ/b)·x^m·B
        top = std::max(top, topB + m);
        if (longer) {
            std::memcpy(B, T, static_cast<std::size_t>(topT) + 1);
            topB = topT, L = r + 1 + f - L, b = delta, m = 1;
        } else {
            ++m;
        }
    }
    while (top > 0 && Lam[top] == 0) --top;
    return top == L ? L : -1;
}

// Forney's values at the roots in the message part, added into msg. Ω = S·Λ mod x^(n−k) has
// degree below L: its higher coefficients are the discrepancies Berlekamp–Massey made zero.
// With L distinct roots among the positions, Ω/Λ splits into partial fractions whose values
// make every syndrome of the corrected word zero.
void add_errata_values(const uint8_t* S, const uint8_t* Lam, int32_t L, const int32_t* roots,
                       int32_t nk, uint8_t* msg) {
    uint8_t Om[256];
    for (int32_t i = 0; i < L; ++i) {
        uint8_t acc = 0;
        for (int32_t j = 0; j <= i; ++j) acc ^= mul(Lam[j], S[i - j]);
        Om[i] = acc;
    }
    // Λ'(x) = Σ_{j odd} Λ_j·x^(j−1): the odd coefficients, as a polynomial in x². It does not
    // vanish at a simple root.
    uint8_t D[128];
    const int32_t dlen = (L + 1) / 2;
    for (int32_t i = 0; i < dlen; ++i) D[i] = Lam[2 * i + 1];
    uint16_t logOm[256], logD[128];
    logs_of(Om, L, logOm);
    logs_of(D, dlen, logD);
    for (int32_t i = 0; i < L; ++i) {
        const int32_t p = roots[i];
        if (p < nk) continue;  // a check symbol: not part of the message
        const uint8_t den = eval_at_inverse(logD, dlen, p, 2);
        const uint8_t num = eval_at_inverse(logOm, L, p, 1);
        msg[p - nk] ^= gf_mul(gf_pow[static_cast<std::size_t>(p)], gf_div(num, den));
    }
}

template <bool Fast>
bool decode(int32_t n, int32_t k, const uint8_t* word, const uint8_t* erased, uint8_t* msg) {
    const int32_t nk = n - k;
    std::memcpy(msg, word + nk, static_cast<std::size_t>(k));

    uint8_t S[256];
    if constexpr (Fast) {
        eval_alpha_powers(word, static_cast<std::size_t>(n), 0, static_cast<unsigned>(nk), S);
    } else {
        eval_alpha_powers_reference(word, static_cast<std::size_t>(n), 0,
                                    static_cast<unsigned>(nk), S);
    }
    // Past n − k erasures the symbols left fit more than one codeword, this one included.
    uint8_t Lam[room] = {1};
    const int32_t f = erasure_locator(n, nk, erased, Lam);
    if (f < 0) return false;
    uint8_t any = 0;
    for (int32_t i = 0; i < nk; ++i) any |= S[i];
    if (any == 0) return true;  // a codeword within the erasures
    const int32_t L = errata_locator(S, nk, f, Lam);
    // Λ must have degree L with 2e + f ≤ n − k, e = L − f, and all L roots among the n
    // positions; only then is there a codeword within the decoding distance.
    if (L <= 0 || 2 * L - f > nk) return false;
    int32_t roots[256];
    if (chien<Fast>(Lam, L, n, roots, L) != L) return false;
    add_errata_values(S, Lam, L, roots, nk, msg);
    return true;
}

constinit const Variants<bool (*)(int32_t, int32_t, const uint8_t*, const uint8_t*, uint8_t*)>
    decode_errata_variants({.reference = decode<false>, .scalar = decode<true>});

}  // namespace

bool decode_errata(int32_t n, int32_t k, const uint8_t* word, const uint8_t* erased,
                   uint8_t* msg) {
    return decode_errata_variants.active()(n, k, word, erased, msg);
}

bool decode_errata_reference(int32_t n, int32_t k, const uint8_t* word, const uint8_t* erased,
                             uint8_t* msg) {
    return decode<false>(n, k, word, erased, msg);
}

void rs_generator(int32_t n, int32_t k, uint8_t* g) {
    const int32_t nk = n - k;
    g[0] = 1;
    for (int32_t i = 0; i < nk; ++i) {
        const uint8_t a = gf_pow[static_cast<std::size_t>(i)];
        g[i + 1] = g[i];  // x·g + α^i·g, the top coefficient first
        for (int32_t j = i; j >= 1; --j) g[j] = g[j - 1] ^ mul(g[j], a);
        g[0] = mul(g[0], a);
    }
}

// The remainder by the shift register of g: each message symbol, highest first, feeds back
// through the generator's coefficients.
void rs_encode(int32_t n, int32_t k, const uint8_t* g, const uint8_t* msg, uint8_t* codeword) {
    const int32_t nk = n - k;
    uint8_t* rem = codeword;
    std::memset(rem, 0, static_cast<std::size_t>(nk));
    for (int32_t i = k - 1; i >= 0; --i) {
        const uint8_t fb = msg[i] ^ (nk > 0 ? rem[nk - 1] : 0);
        const uint8_t* row = gf_mul_tables.mul[fb];
        for (int32_t j = nk - 1; j >= 1; --j) rem[j] = rem[j - 1] ^ row[g[j]];
        if (nk > 0) rem[0] = row[g[0]];
    }
    std::memcpy(codeword + nk, msg, static_cast<std::size_t>(k));
}

SystematicEncoder::SystematicEncoder(int32_t n, int32_t k)
    : n_(n), k_(k), products_(256 * static_cast<std::size_t>(n - k)) {
    uint8_t g[256];
    rs_generator(n, k, g);
    const auto nk = static_cast<std::size_t>(n - k);
    for (std::size_t b = 0; b < 256; ++b)
        for (std::size_t j = 0; j < nk; ++j)
            products_[b * nk + j] = mul(static_cast<uint8_t>(b), g[j]);
}

// Long division of x^(n−k)·m(x) by the monic g in place in the codeword: each quotient symbol
// is the word's current top symbol, and subtracting its multiple of g touches the n − k places
// below it. The division clears the message places, so the message is put back at the end.
void SystematicEncoder::encode(const uint8_t* msg, uint8_t* codeword) const {
    const auto nk = static_cast<std::size_t>(n_ - k_), k = static_cast<std::size_t>(k_);
    std::memset(codeword, 0, nk);
    std::memcpy(codeword + nk, msg, k);
    for (std::size_t i = k; i-- > 0;) {
        const uint8_t* row = products_.data() + static_cast<std::size_t>(codeword[i + nk]) * nk;
        uint8_t* below = codeword + i;
        for (std::size_t j = 0; j < nk; ++j) below[j] ^= row[j];
    }
    std::memcpy(codeword + nk, msg, k);
}

}  // namespace rsl
