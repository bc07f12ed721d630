#include "batch/chase.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gf/alpha_powers.hpp"
#include "gf/gf.hpp"
#include "poly/encode.hpp"
#include "poly/errata.hpp"

namespace rsl {
namespace {

bool decode_with_syndromes(int32_t n, int32_t k, const uint8_t* word, const uint8_t* S,
                           uint8_t* msg, const Field& F) {
    std::memcpy(msg, word + (n - k), static_cast<std::size_t>(k));
    return decode_errors_from_syndromes(n, k, S, msg, F);
}

// Calls visit(t, word, S) for each test word t = 1 … 2^η − 1 of hard (alt[j] at pos[j] where
// bit j of t is set), with its syndromes S. In Gray-code order each test word changes one
// symbol of the one before: its syndromes change by e·α^(p·i), e the change at position p.
template <class Visit>
void visit_test_words(int32_t n, int32_t k, const uint8_t* hard, const unsigned* pos,
                      const uint8_t* alt, std::size_t eta, const Field& F, Visit&& visit) {
    const auto un = static_cast<std::size_t>(n);
    const auto nk = static_cast<unsigned>(n - k);
    uint8_t word[256], S[256];
    std::memcpy(word, hard, un);
    eval_alpha_powers(word, un, 0, nk, S, F);
    const std::size_t per = (std::size_t{1} << eta) - 1;
    for (std::size_t g = 1; g <= per; ++g) {
        const auto j = static_cast<unsigned>(std::countr_zero(g));
        const std::size_t t = g ^ (g >> 1);
        const unsigned p = pos[j];
        const uint8_t v = ((t >> j) & 1) != 0 ? alt[j] : hard[p];
        if (const auto e = static_cast<uint8_t>(word[p] ^ v); e != 0) {
            word[p] = v;
            // Locals: through F they would be read again after every byte stored.
            const uint8_t* exp = F.exp;
            const unsigned q1 = F.q1;
            unsigned l = F.log[e];
            for (unsigned i = 0; i < nk; ++i) {
                S[i] ^= exp[l];
                l += p;
                if (l >= q1) l -= q1;
            }
        }
        visit(t, word, S);
    }
}

// A position as the channel sees it, in the caller's symbols.
struct Reading {
    unsigned hard, second;
    double gap;
};

// Without a branch on the values, whose signs and order a noisy word leaves to chance, and
// unrolled for the field's m: the bits of a symbol then go through independent instructions.
template <std::size_t M>
Reading read_bits(const double* llr) {
    double w[M];
    unsigned hard = 0, ties = 0;
    for (std::size_t b = 0; b < M; ++b) {
        w[b] = std::fabs(llr[b]);
        hard |= static_cast<unsigned>(llr[b] < 0) << b;
    }
    double gap = w[0];
    for (std::size_t b = 1; b < M; ++b) gap = std::min(gap, w[b]);
    for (std::size_t b = 0; b < M; ++b) ties |= static_cast<unsigned>(w[b] == gap) << b;
    return {hard, hard ^ (ties & (0u - ties)), gap};  // the lowest of the weakest bits
}

#if defined(__SSE2__)
// GF(2^8)'s symbols two bits at a time, in every x86-64 processor: what the receiver of a
// 255-symbol word spends most of its time on otherwise.
template <>
Reading read_bits<8>(const double* llr) {
    const __m128d zero = _mm_setzero_pd();
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
    __m128d w[4];
    unsigned hard = 0, ties = 0;
    for (int j = 0; j < 4; ++j) {
        const __m128d v = _mm_loadu_pd(llr + 2 * j);
        w[j] = _mm_and_pd(v, magnitude);
        hard |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(v, zero))) << (2 * j);
    }
    __m128d gap = _mm_min_pd(_mm_min_pd(w[0], w[1]), _mm_min_pd(w[2], w[3]));
    gap = _mm_min_pd(gap, _mm_unpackhi_pd(gap, gap));
    gap = _mm_unpacklo_pd(gap, gap);
    for (int j = 0; j < 4; ++j)
        ties |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmpeq_pd(w[j], gap))) << (2 * j);
    return {hard, hard ^ (ties & (0u - ties)), _mm_cvtsd_f64(gap)};
}
#endif

// The largest of p[begin … end), −1 for none (likelihoods are never negative): a reduction
// without a dependence from one value to the next, two lanes at a time where there are.
double largest(const double* p, std::size_t begin, std::size_t end) {
    double top = -1;
    std::size_t v = begin;
#if defined(__SSE2__)
    __m128d a = _mm_set1_pd(-1), b = a;
    for (; v + 4 <= end; v += 4) {
        a = _mm_max_pd(a, _mm_loadu_pd(p + v));
        b = _mm_max_pd(b, _mm_loadu_pd(p + v + 2));
    }
    a = _mm_max_pd(a, b);
    top = _mm_cvtsd_f64(_mm_max_pd(a, _mm_unpackhi_pd(a, a)));
#endif
    for (; v < end; ++v) top = std::max(top, p[v]);
    return top;
}

// The first of the most likely values, then the first of the most likely others: as argmax
// finds them, by the largest value and then where it is.
Reading read_likelihoods(const double* p, std::size_t q) {
    const double top = largest(p, 0, q);
    std::size_t hard = 0;
    while (hard < q && p[hard] != top) ++hard;
    if (hard == q) hard = 0;  // only NaN is nowhere
    const double next = std::max(largest(p, 0, hard), largest(p, hard + 1, q));
    std::size_t second = hard == 0 ? 1 : 0;
    for (std::size_t v = 0; v < q; ++v)
        if (v != hard && p[v] == next) {
            second = v;
            break;
        }
    // A runner-up of likelihood 0 gives +inf: never chosen before a possible one.
    return {static_cast<unsigned>(hard), static_cast<unsigned>(second), p[hard] / p[second]};
}

// One word seen by the decoder: F's hard decisions and runners-up by F's position, and where
// each position's values and caller's hard decision are.
struct Received {
    uint8_t hard[256], second[256], caller_hard[256];
    const double* values[256];
    unsigned weak[16];
    uint8_t alt[16];
};

// The sort key of a gap: its bits (a non-negative double orders as they do) with the position
// in the lowest byte, so that keys are distinct and near-equal gaps go by position.
int64_t gap_key(double gap, std::size_t i) {
    gap += 0.0;  // no −0.0, whose sign bit would sort it last
    int64_t bits;
    std::memcpy(&bits, &gap, sizeof bits);
    return (bits & ~int64_t{0xFF}) | static_cast<int64_t>(i);
}

template <std::size_t M>
void receive(int32_t n, const SoftWords& soft, const double* word, std::size_t eta,
             const Field& F, Received& r) {
    const auto un = static_cast<std::size_t>(n);
    int64_t keys[256];
    for (std::size_t i = 0; i < un; ++i) {
        const std::size_t p = soft.reverse ? un - 1 - i : i;
        const double* v = word + p * soft.width;
        const Reading got = M != 0 ? read_bits<M>(v) : read_likelihoods(v, soft.width);
        const uint8_t* to = soft.into == nullptr ? nullptr : soft.into + p * F.size;
        r.values[i] = v;
        r.caller_hard[i] = static_cast<uint8_t>(got.hard);
        r.hard[i] = static_cast<uint8_t>(to == nullptr ? got.hard : to[got.hard]);
        r.second[i] = static_cast<uint8_t>(to == nullptr ? got.second : to[got.second]);
        keys[i] = gap_key(got.gap, i);
    }
    std::partial_sort(keys, keys + eta, keys + un);
    for (std::size_t j = 0; j < eta; ++j) {
        r.weak[j] = static_cast<unsigned>(keys[j] & 0xFF);
        r.alt[j] = r.second[r.weak[j]];
    }
}

// receive for bit LLRs of a field of m bits, or for likelihoods (m = 0).
using Receive = void (*)(int32_t, const SoftWords&, const double*, std::size_t, const Field&,
                         Received&);

Receive receive_for(std::size_t m) {
    switch (m) {
        case 3: return receive<3>;
        case 4: return receive<4>;
        case 5: return receive<5>;
        case 6: return receive<6>;
        case 7: return receive<7>;
        case 8: return receive<8>;
        default: return receive<0>;
    }
}

// How much less likely codeword c (F's symbols) is than the hard decisions.
// hard and caller_hard are a word's hard decisions in F's symbols and in the caller's, values
// where each position's channel values are, all by F's position.
double distance(std::size_t n, const SoftWords& soft, const uint8_t* outof, const uint8_t* c,
                const uint8_t* hard, const uint8_t* caller_hard, const double* const* values,
                const Field& F) {
    const bool bits = soft.width != F.size;
    double d = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (c[i] == hard[i]) continue;
        const std::size_t p = soft.reverse ? n - 1 - i : i;
        const unsigned v = outof == nullptr ? c[i] : outof[p * F.size + c[i]];
        const double* at = values[i];
        if (bits) {
            const unsigned flips = v ^ caller_hard[i];
            double cost = 0;
            for (std::size_t b = 0; b < soft.width; ++b)
                if (((flips >> b) & 1) != 0) cost += std::fabs(at[b]);
            d += cost;
        } else {
            d += std::log(at[caller_hard[i]] / at[v]);
        }
    }
    return d;
}

// Each caller position's table back from F's symbols to the caller's; none without a
// translation.
std::vector<uint8_t> inverse_tables(std::size_t n, const SoftWords& soft, const Field& F) {
    std::vector<uint8_t> outof;
    if (soft.into != nullptr) {
        outof.resize(n * F.size);
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t v = 0; v < F.size; ++v) outof[p * F.size + soft.into[p * F.size + v]] =
                static_cast<uint8_t>(v);
    }
    return outof;
}

// The distinct candidates of one word so far: test words often decode to the same codeword.
struct Seen {
    static constexpr std::size_t capacity = 8;
    uint8_t messages[capacity][256];
    double distances[capacity];
    std::size_t size = 0;
};

}  // namespace

bool chase_trials_batch(int32_t n, int32_t k, const uint8_t* hard, const int64_t* weak,
                        const uint8_t* second, std::size_t count, int32_t eta,
                        uint8_t* messages, uint8_t* decoded, const BatchOptions& options,
                        const Field& F) {
    const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    const auto ue = static_cast<std::size_t>(eta);
    const std::size_t per = (std::size_t{1} << ue) - 1;
    // About 64 test words a chunk, as the plain batch decoder takes them.
    const std::size_t chunk = std::max<std::size_t>(1, 64 / per);
    return run_batch(count, chunk, options, [&](std::size_t begin, std::size_t end) {
        for (std::size_t w = begin; w < end; ++w) {
            unsigned pos[16];
            for (std::size_t j = 0; j < ue; ++j) pos[j] = static_cast<unsigned>(weak[w * ue + j]);
            uint8_t* msg = messages + w * per * uk;
            uint8_t* ok = decoded + w * per;
            visit_test_words(n, k, hard + w * un, pos, second + w * ue, ue, F,
                             [&](std::size_t t, const uint8_t* word, const uint8_t* S) {
                                 ok[t - 1] = decode_with_syndromes(n, k, word, S,
                                                                   msg + (t - 1) * uk, F);
                             });
        }
    });
}

bool chase_decode_batch(int32_t n, int32_t k, const SoftWords& soft, const int64_t* rows,
                        std::size_t count, int32_t eta, uint8_t* messages, uint8_t* decoded,
                        double* distances, const BatchOptions& options, const Field& F) {
    const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    const auto ue = static_cast<std::size_t>(eta);
    const std::size_t per = (std::size_t{1} << ue) - 1;
    const SystematicEncoder encoder(n, k, F);
    const std::vector<uint8_t> outof = inverse_tables(un, soft, F);
    const uint8_t* back = outof.empty() ? nullptr : outof.data();
    const Receive receive = receive_for(soft.width == F.size ? 0 : soft.width);
    const std::size_t chunk = std::max<std::size_t>(1, 64 / per);
    return run_batch(count, chunk, options, [&](std::size_t begin, std::size_t end) {
        Received r;
        Seen seen;
        uint8_t msg[256], c[256];
        for (std::size_t w = begin; w < end; ++w) {
            const auto row = static_cast<std::size_t>(rows[w]);
            receive(n, soft, soft.values + row * un * soft.width, ue, F, r);
            uint8_t* best = messages + w * uk;
            std::memcpy(best, r.hard + (n - k), uk);
            double least = std::numeric_limits<double>::quiet_NaN();
            std::size_t least_t = 0;
            seen.size = 0;
            visit_test_words(n, k, r.hard, r.weak, r.alt, ue, F,
                             [&](std::size_t t, const uint8_t* word, const uint8_t* S) {
                if (!decode_with_syndromes(n, k, word, S, msg, F)) return;
                double d = 0;
                std::size_t i = 0;
                while (i < seen.size && std::memcmp(seen.messages[i], msg, uk) != 0) ++i;
                if (i < seen.size) {
                    d = seen.distances[i];
                } else {
                    encoder.encode(msg, c);
                    d = distance(un, soft, back, c, r.hard, r.caller_hard, r.values, F);
                    if (seen.size < Seen::capacity) {
                        std::memcpy(seen.messages[seen.size], msg, uk);
                        seen.distances[seen.size++] = d;
                    }
                }
                if (least_t == 0 || d < least || (d == least && t < least_t)) {
                    least = d, least_t = t;
                    std::memcpy(best, msg, uk);
                }
            });
            decoded[w] = least_t != 0 ? 1 : 0;
            distances[w] = least;
        }
    });
}

}  // namespace rsl

namespace rsl {

namespace {

// A word's hard decisions in F's symbols and positions, the caller's hard decisions, where each
// position's values are, and each position's gap.
struct Bounded {
    uint8_t hard[256], caller_hard[256];
    const double* values[256];
    double gaps[256];
};

template <std::size_t M>
void read_word(std::size_t n, const SoftWords& soft, const double* word, const Field& F,
               Bounded& r) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t p = soft.reverse ? n - 1 - i : i;
        const double* v = word + p * soft.width;
        const Reading got = M != 0 ? read_bits<M>(v) : read_likelihoods(v, soft.width);
        const double gap = M != 0 ? got.gap : std::log(got.gap);
        r.values[i] = v;
        r.caller_hard[i] = static_cast<uint8_t>(got.hard);
        r.hard[i] = static_cast<uint8_t>(
            soft.into == nullptr ? got.hard : soft.into[p * F.size + got.hard]);
        r.gaps[i] = gap >= 0 ? gap + 0.0 : 0.0;  // NaN, from a direct caller, as 0
    }
}

using ReadWord = void (*)(std::size_t, const SoftWords&, const double*, const Field&, Bounded&);

ReadWord read_word_for(std::size_t m) {
    switch (m) {
        case 3: return read_word<3>;
        case 4: return read_word<4>;
        case 5: return read_word<5>;
        case 6: return read_word<6>;
        case 7: return read_word<7>;
        case 8: return read_word<8>;
        default: return read_word<0>;
    }
}

// The least take values of a[0 … size) summed least first.
double least(double* a, std::size_t size, std::size_t take) {
    take = std::min(take, size);
    if (take == 0) return 0;
    std::nth_element(a, a + take - 1, a + size);
    std::sort(a, a + take);
    double sum = 0;
    for (std::size_t j = 0; j < take; ++j) sum += a[j];
    return sum;
}

}  // namespace

bool soft_bounds_batch(int32_t n, int32_t checks, const SoftWords& soft, const int64_t* rows,
                       std::size_t count, const uint8_t* codewords, double* distances,
                       double* bounds, double* scales, const BatchOptions& options,
                       const Field& F) {
    const auto un = static_cast<std::size_t>(n), take_all = static_cast<std::size_t>(checks) + 1;
    const std::vector<uint8_t> outof = inverse_tables(un, soft, F);
    const uint8_t* back = outof.empty() ? nullptr : outof.data();
    const bool bits = soft.width != F.size;
    const ReadWord read = read_word_for(bits ? soft.width : 0);
    return run_batch(count, 64, options, [&](std::size_t begin, std::size_t end) {
        Bounded r;
        double kept[256];
        for (std::size_t w = begin; w < end; ++w) {
            read(un, soft, soft.values + static_cast<std::size_t>(rows[w]) * un * soft.width, F,
                 r);
            const uint8_t* c = codewords + w * un;
            std::size_t unchanged = 0;
            for (std::size_t i = 0; i < un; ++i)
                if (c[i] == r.hard[i]) kept[unchanged++] = r.gaps[i];
            const std::size_t changed = un - unchanged;
            // As chase_decode_batch weighs a candidate.
            distances[w] = distance(un, soft, back, c, r.hard, r.caller_hard, r.values, F);
            scales[w] = least(r.gaps, un, take_all);
            // A codeword that keeps every hard decision (most words of a good channel) is
            // bounded by the scale itself.
            bounds[w] = changed == 0 ? scales[w]
                        : changed > static_cast<std::size_t>(checks)
                            ? 0.0
                            : least(kept, unchanged, take_all - changed);
        }
    });
}

}  // namespace rsl
