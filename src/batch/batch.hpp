// Decoding whole batches of words on a pool of threads: the per-word loops behind rsl's
// ReedSolomon object, free of any Python header.
//
// Words and messages are rows of contiguous byte arrays (count × n, count × k). Every function
// gives the same result whatever the number of threads: each word is decoded on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "gf/field.hpp"
#include "poly/poly.hpp"

namespace rsl {

struct BatchOptions {
    unsigned threads = 1;  // the calling thread counts as one; 0 is read as 1
    // Called on the calling thread between its own chunks, at most every poll_interval_ms;
    // returning true stops the batch: no further chunk is handed out.
    std::function<bool()> poll;
    unsigned poll_interval_ms = 50;
};

// Runs work(begin, end) over [0, count) in chunks of at most chunk items, pulled from a shared
// counter by up to options.threads threads (the caller's among them). Returns false when poll
// stopped it. The first exception a chunk throws stops the batch and is rethrown here once
// every thread has finished.
bool run_batch(std::size_t count, std::size_t chunk, const BatchOptions& options,
               const std::function<void(std::size_t, std::size_t)>& work);

// How a caller writes its words when they are not F's own: each symbol through a table, the
// order reversed, codewords interleaved, and the generator's roots from α^fcr on. Applied as
// each word is copied in and each result copied out, on the thread that decodes it.
//
// With interleave I, the arrays hold blocks: codeword c of a block (native word b·I + c of the
// batch, count a multiple of I) has its symbol j at j·I + c of a block of I·n symbols (I·k for
// messages, and erasure flags like words). Native position i is the caller's i, or n − 1 − i
// reversed (message position t: k − 1 − t). in takes the caller's symbol to F's, out back; a
// null table copies the symbols as they are. Tables are n × 2^m, indexed [native position ·
// 2^m + symbol], or, shared, one row of 2^m for every position: a GF(2)-linear row (a field
// isomorphism, a change of basis) is then applied to whole runs of symbols (gf/byte_map.hpp).
// The encoder's generator has the roots α^(fcr+j), j < n − k, and the decoder's syndromes are
// taken there; fcr < q1. (Scaling native position i by α^(fcr·i) in per-position tables
// instead, with fcr 0, gives the same codewords and decodings: the reference form.)
struct SymbolMap {
    const uint8_t* in = nullptr;
    const uint8_t* out = nullptr;
    bool reverse = false;
    std::size_t interleave = 1;
    bool shared = false;
    uint32_t fcr = 0;

    // Whether words and messages are copied as they are (fcr aside).
    bool identity() const {
        return in == nullptr && out == nullptr && !reverse && interleave == 1;
    }
};

// The systematic codewords of count messages (symbols of F). Under a map the message symbols
// of a codeword are the caller's own, copied; only the check symbols go through out.
bool encode_batch(int32_t n, int32_t k, const uint8_t* messages, std::size_t count,
                  uint8_t* codewords, const BatchOptions& options,
                  const Field& F = default_field(), const SymbolMap& map = {});

// decode_errata for each word; erased is null or count × n flags. decoded gets 1 or 0 per word.
bool decode_classical_batch(int32_t n, int32_t k, const uint8_t* words, const uint8_t* erased,
                            std::size_t count, uint8_t* messages, uint8_t* decoded,
                            const BatchOptions& options, const Field& F = default_field(),
                            const SymbolMap& map = {});

// wu_decode(n, k, word, t_target) for each word, with the trace off on every thread.
bool list_decode_batch(int32_t n, int32_t k, const uint8_t* words, std::size_t count,
                       int32_t t_target, std::vector<std::vector<Poly>>& results,
                       const BatchOptions& options);

// CompleteListDecoder(n, k, radius, m, F).decode for each word: every message whose codeword
// lies within radius of it, nearest first. The decoder's exceptions for a radius it refuses.
// Words hold symbols of F.
bool list_complete_batch(int32_t n, int32_t k, const uint8_t* words, std::size_t count,
                         int32_t radius, std::vector<std::vector<Poly>>& results,
                         const BatchOptions& options, int32_t m = 0,
                         const Field& F = default_field());

// What a batch of frames adds up when each received word is decoded both ways and compared
// with the message sent. A decoder's delivered message is what a receiver would act on: the
// classical decoder's output (the received message part when it fails); for the list decoder
// the sent message when it is in the list, else the candidate whose codeword is nearest the
// received word (the first of equals), else, for an empty list, the received message part.
// Wrong symbols and bits count the delivered message against the sent one.
struct FrameTally {
    uint64_t list_errors = 0;      // sent message not in the list
    uint64_t list_multi = 0;       // lists of more than one candidate
    uint64_t list_candidates = 0;  // in all the lists: over the frames, the mean list size
    uint64_t list_symbols = 0;
    uint64_t list_bits = 0;
    uint64_t classical_errors = 0;  // failure, or a message other than the one sent
    uint64_t classical_symbols = 0;
    uint64_t classical_bits = 0;
    // Wrong and flagged decoded: a list of candidates without the sent message, a classical
    // decode to another message.
    uint64_t list_undetected = 0;
    uint64_t classical_undetected = 0;

    FrameTally& operator+=(const FrameTally& o);
};

// The list decoder, wu_decode(n, k, word, t_target) (trace off) when radius < 0, else the
// complete list within radius (CompleteListDecoder, and its exceptions for a radius it
// refuses), and decode_errata (with erased: null or count × n flags; the list decoder sees the
// hard decisions alone) for each received word, tallied against messages (count × k) into
// tally. The sums do not depend on the threads.
bool tally_frames(int32_t n, int32_t k, const uint8_t* messages, const uint8_t* words,
                  const uint8_t* erased, std::size_t count, int32_t t_target, FrameTally& tally,
                  const BatchOptions& options, int32_t radius = -1);

// A candidate of wu_decode as k message bytes: its coefficients, zeros above its length.
void candidate_bytes(const Poly& candidate, std::size_t k, uint8_t* out);

// The radius of the list decoder for this code (its parameters with no error found yet).
int32_t list_radius(int32_t n, int32_t k);

// Whether some Berlekamp–Massey outcome (deg Λ, deg B) lets the list path reach
// interpolation at the default radius: parameters found (first or fallback set), deg Λ and
// deg(x·B) within the radius, and a system of at most 2000 equations and 2000 unknowns.
bool list_decodable(int32_t n, int32_t k);

}  // namespace rsl
