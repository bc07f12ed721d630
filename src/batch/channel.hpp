// The error-rate simulator's soft channels, drawn where the frames are decoded: BPSK over AWGN
// and noncoherent 2^m-FSK. Every frame is a pure function of its key (the run's seed and the
// channel point), its chunk and its index there, through Philox streams: the same frames on
// any number of threads, on any machine, in any order.
//
// A frame is drawn in two stages. First the message and the hard decisions' error pattern,
// from their exact distribution: all the classical and list decoders read. Then, only for the
// frames a soft decoder reads, the reliabilities, drawn from their distribution given that
// pattern. The pair has the law of the samples themselves, and a frame's reliabilities are the
// same whichever frames are asked for, so that skipping the frames the classical decoder
// already decodes changes no number.
//
// awgn: bit b of a symbol (its 2^b bit) is sent as x = ±1 and received as y = x + σ·z,
// σ² = 1/(2·snr), snr = Ec/N0; its LLR is 2y/σ² = 4·snr·y. A bit flips with pb = Q(1/σ).
// fsk: tone j of a symbol is received with energy |√snr·[j sent] + CN(0, 1)|², snr = Es/N0;
// the hard decision is the strongest tone and the likelihood of value v is I0(2·√snr·√E_v).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "batch/batch.hpp"
#include "poly/encode.hpp"

namespace rsl {

enum class SoftChannel { awgn, fsk };

// Where the frames of a chunk come from: key (seed, point), the chunk's index, and the channel
// at its snr (Ec/N0 of a bit on awgn, Es/N0 of a symbol on fsk) with m-bit symbols.
struct ChannelPoint {
    SoftChannel channel = SoftChannel::awgn;
    std::array<uint64_t, 2> key{};
    uint64_t chunk = 0;
    int32_t m = 8;
    double snr = 1.0;
    double tau = 0.0;  // awgn: a symbol is erased when some bit's |y| is below tau (0: never)
};

// Frames first … first + count − 1 of the chunk: messages (count × k symbols of m bits) and
// the error pattern of the hard decisions (count × n: received = codeword XOR pattern), and,
// when erased is not null and tau > 0, count × n erasure flags. With an encoder, the received
// words themselves, encoded on the same thread.
bool channel_frames(int32_t n, int32_t k, const ChannelPoint& P, uint64_t first,
                    std::size_t count, uint8_t* messages, uint8_t* patterns, uint8_t* erased,
                    const BatchOptions& options, const SystematicEncoder* encoder = nullptr);

// The reliabilities of frames frames[0 … count − 1] of the chunk, given their hard decisions
// (count × n, as channel_frames made them): bit LLRs (count × n × m) on awgn, symbol
// likelihoods scaled to a largest of 1 (count × n × 2^m) on fsk.
bool channel_values(int32_t n, const ChannelPoint& P, const uint64_t* frames, std::size_t count,
                    const uint8_t* hard, double* values, const BatchOptions& options);

// Φ^(−1)(p) for 0 < p < 1, to about 1e-15 relative.
double normal_quantile(double p);

// I0(x) = mantissa · e^exponent for x ≥ 0, to about 5e-7 relative: large x without overflow.
struct I0Parts {
    double mantissa, exponent;
};
I0Parts bessel_i0_parts(double x);

}  // namespace rsl
