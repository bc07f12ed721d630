// Ordered-statistics decoding (Fossorier and Lin, 1995) of a Reed–Solomon code's binary image,
// the code of length N = n·m over GF(2) whose words are the codewords' bits.
//
// A word's bits are sorted by reliability |LLR|. Gaussian elimination of the parity-check
// matrix H (r × N), taking pivots in that order, makes H the identity on the r least reliable
// independent bits (the LRB); the others, the most reliable basis (MRB), fix a codeword. A
// candidate flips up to `order` MRB bits from their hard decisions and takes the LRB bits that
// make it a codeword; its distance is Σ |LLR| over the bits where it leaves the hard decisions.
// Order 1 flips each MRB bit, orders 2 and 3 the pairs and triples among the `window` least
// reliable MRB bits. A flip set whose own bits already cost more than the best candidate is
// skipped with all that extend it, since the MRB bits are visited least reliable first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "batch/batch.hpp"

namespace rsl {

// H packed by rows: bit j of row i at word i·words + j/64, bit j%64; r ≤ N, words = ⌈N/64⌉.
struct BinaryImage {
    std::size_t n = 0;  // symbols
    std::size_t m = 0;  // bits a symbol, bit b of symbol p is bit p·m + b
    std::size_t r = 0;  // rows of H
    const uint64_t* H = nullptr;
    std::size_t checks = 0;  // n − k: a codeword other than c differs from it in > checks symbols
};

struct OsdSearch {
    int32_t order = 2;         // 0 … 3
    std::size_t window = 64;   // MRB bits that pairs and triples are drawn from (triples: ¼)
    uint64_t budget = 0;       // candidates a word at most; 0: no bound
};

// For each of count words (llr: count × N), the least distant candidate the search finds,
// unless none is nearer than bound[word] (bound may be null: +∞): its symbols go to codeword
// (count × n, bit b of symbol p the codeword's bit p·m + b), its distance to distance, 1 to
// found. A word with no such candidate gets found 0, distance +∞ and its hard decisions.
// stopped[word] is 1 when the budget ended the search. The search also ends, with the same
// result, once its best candidate is provably the most likely codeword: no other codeword can
// be nearer than the (n − k + 1 − w) least symbol gaps (the least |LLR| of each symbol) outside
// the w symbols where the candidate leaves the hard decisions.
bool osd_batch(const BinaryImage& code, const double* llr, const double* bound,
               std::size_t count, const OsdSearch& search, uint8_t* codeword, double* distance,
               uint8_t* found, uint8_t* stopped, const BatchOptions& options);

}  // namespace rsl
