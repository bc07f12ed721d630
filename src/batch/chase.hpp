// The low-complexity Chase decoder of Bellorado and Kavčić. A word's 2^η − 1 test words differ
// from its hard decisions on its η least reliable positions alone, so they are decoded for
// errors without being built: their syndromes follow from the hard word's by one update per
// changed symbol.
#pragma once

#include <cstddef>
#include <cstdint>

#include "batch/batch.hpp"

namespace rsl {

// For each of count words (hard: count × n symbols), its η weak positions (weak: count × η,
// distinct, each below n) and the values to try there (second: count × η): test word t, for
// t = 1 … 2^η − 1, holds second[j] at weak[j] where bit j of t is set and the hard decision
// elsewhere. Each test word's decode_errata(n, k, test word, no erasures) goes to row
// word · (2^η − 1) + t − 1 of messages (k bytes) and decoded (1 or 0): the same as decoding
// the test words themselves. Requires 1 ≤ k < n ≤ q1, symbols of F and 1 ≤ η ≤ 16.
bool chase_trials_batch(int32_t n, int32_t k, const uint8_t* hard, const int64_t* weak,
                        const uint8_t* second, std::size_t count, int32_t eta,
                        uint8_t* messages, uint8_t* decoded, const BatchOptions& options,
                        const Field& F = default_field());

// Soft information as the channel gives it, n × width values a word, in the caller's symbols
// and positions: bit LLRs (width m; value b of a position is ln P(bit b is 0) / P(it is 1), bit
// b the symbol's 2^b bit) or symbol likelihoods (width 2^m; any positive scale per position).
// into, when not null, is n × 2^m: the caller's symbol v at its position p is F's
// into[p · 2^m + v], each row a bijection; reverse puts the caller's position p at F's n − 1 − p.
struct SoftWords {
    const double* values = nullptr;
    std::size_t width = 0;
    const uint8_t* into = nullptr;
    bool reverse = false;
};

// The whole Chase decoder on words rows[0 … count − 1] of soft (each row below soft's words).
// A bit's hard decision is 1 where its LLR is negative, a symbol's the most likely value (the
// least of equals); its runner-up flips the bit of least |LLR| (the lowest of equals) or is the
// most likely other value (the least of equals), and its gap is that |LLR| or the likelihoods'
// ratio, hard over runner-up. The η positions of least gap (ties, once the gap's 8 lowest bits
// are dropped, in the order of F's positions) make the test words of chase_trials_batch. A test
// word that decodes is scored by its codeword's distance from the hard decisions: over F's
// positions in order where they differ, the sum of the position's cost, Σ |LLR| over the bits
// that differ in bit order, or ln (P(hard) / P(value)). The least distance wins, the smallest
// pattern t of equals; its message (F's symbols) goes to messages (count × k), 1 to decoded and
// the distance to distances. A word none of whose test words decode gets its hard decisions'
// message symbols, 0 and NaN. Requires 1 ≤ k < n ≤ q1, width m or 2^m and 1 ≤ η ≤ min(16, n).
bool chase_decode_batch(int32_t n, int32_t k, const SoftWords& soft, const int64_t* rows,
                        std::size_t count, int32_t eta, uint8_t* messages, uint8_t* decoded,
                        double* distances, const BatchOptions& options,
                        const Field& F = default_field());

}  // namespace rsl

namespace rsl {

// What decides whether a soft decoder may stop at a codeword: for each word rows[w] of soft and
// its codeword codewords[w] (F's symbols at F's positions, count × n), the codeword's distance
// from the hard decisions (as chase_decode_batch weighs candidates), the least distance any other
// codeword can have (checks + 1 − j positions of least gap among those where the codeword keeps
// the hard decision, j the others, summed least first; 0 when j > checks: any other codeword
// differs from it in more than checks positions and pays at least the gap wherever it keeps the
// hard decision), and the word's scale (its checks + 1 least gaps, summed least first). A gap is
// the least |LLR| of a symbol's bits, or ln of its two largest likelihoods' ratio.
bool soft_bounds_batch(int32_t n, int32_t checks, const SoftWords& soft, const int64_t* rows,
                       std::size_t count, const uint8_t* codewords, double* distances,
                       double* bounds, double* scales, const BatchOptions& options,
                       const Field& F = default_field());

}  // namespace rsl
