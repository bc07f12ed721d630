// Legend: q = 2^m values a symbol; pb a bit's flip probability; σ the noise's deviation; M the
// strongest noise tone's energy on fsk, j* its offset from the sent value.
#include "batch/channel.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "batch/philox.hpp"

namespace rsl {

namespace {

// The streams of a frame, by purpose: counters (i, frame, chunk, purpose).
enum Purpose : uint64_t { message = 0, pattern = 1, magnitude = 2, fallback = 3 };

PhiloxStream stream(const ChannelPoint& P, uint64_t frame, Purpose purpose) {
    return PhiloxStream(P.key, frame, P.chunk, purpose);
}

// Standard normals by Marsaglia and Tsang's ziggurat, 128 layers (Doornik's ZIGNOR form): one
// 64-bit draw, a table look-up and a product for 98.8 % of them, where Box–Muller takes a
// logarithm, a root and a sine per normal; the rest fall in a wedge or the tail.
class Ziggurat {
  public:
    static constexpr int layers = 128;
    static constexpr double R = 3.442619855899;  // where the tail starts
    static constexpr double V = 9.91256303526217e-3;  // each layer's area

    Ziggurat() {
        double f = std::exp(-0.5 * R * R);
        x_[0] = V / f;  // the bottom layer, tail included, as a box of area V
        x_[1] = R;
        x_[layers] = 0.0;
        for (int i = 2; i < layers; ++i) {
            x_[i] = std::sqrt(-2.0 * std::log(V / x_[i - 1] + f));
            f = std::exp(-0.5 * x_[i] * x_[i]);
        }
        for (int i = 0; i < layers; ++i) ratio_[i] = x_[i + 1] / x_[i];
    }

    double draw(PhiloxStream& s) const {
        for (;;) {
            const uint64_t bits = s.next();
            const double u = static_cast<double>(bits >> 11) * 0x1p-52 - 1.0;  // in [−1, 1)
            const auto i = static_cast<int>(bits & (layers - 1));
            if (std::fabs(u) < ratio_[i]) return u * x_[i];
            if (i == 0) return tail(s, u < 0);
            const double x = u * x_[i];
            const double f0 = std::exp(-0.5 * (x_[i] * x_[i] - x * x));
            const double f1 = std::exp(-0.5 * (x_[i + 1] * x_[i + 1] - x * x));
            if (f1 + s.open_unit() * (f0 - f1) < 1.0) return x;
        }
    }

  private:
    // Beyond R: Marsaglia's exponential rejection.
    static double tail(PhiloxStream& s, bool negative) {
        double x, y;
        do {
            x = std::log(s.open_unit()) / R;
            y = std::log(s.open_unit());
        } while (-2.0 * y < x * x);
        return negative ? x - R : R - x;
    }

    double x_[layers + 1];
    double ratio_[layers];
};

const Ziggurat ziggurat;

double flip_probability(double snr) { return 0.5 * std::erfc(std::sqrt(snr)); }

void draw_message(int32_t k, const ChannelPoint& P, uint64_t frame, uint8_t* out) {
    PhiloxStream s = stream(P, frame, message);
    const auto mask = static_cast<uint8_t>((1u << P.m) - 1);
    for (int32_t i = 0; i < k; i += 8) {
        uint64_t word = s.next();
        for (int32_t j = i; j < std::min(k, i + 8); ++j, word >>= 8)
            out[j] = static_cast<uint8_t>(word) & mask;
    }
}

// Each of the n·m bits flips with pb, independently: geometric gaps between flips, one draw a
// flip rather than one a bit.
void awgn_pattern(int32_t n, const ChannelPoint& P, uint64_t frame, uint8_t* out) {
    std::fill(out, out + n, uint8_t{0});
    const double pb = flip_probability(P.snr);
    if (!(pb > 0.0)) return;
    const double per_bit = std::log1p(-pb);
    PhiloxStream s = stream(P, frame, pattern);
    const auto bits = static_cast<double>(n) * P.m;
    for (double at = 0.0;;) {
        at += std::floor(std::log(s.open_unit()) / per_bit);
        if (at >= bits) return;
        const auto i = static_cast<int64_t>(at);
        out[i / P.m] ^= static_cast<uint8_t>(1u << (i % P.m));
        at += 1.0;
    }
}

// |y| of each bit (n·m, bit b of symbol p at p·m + b) given which flipped: z ~ N(0, 1) given
// z > −1/σ for a bit received right (a normal draw, or where that one fell on the wrong side,
// the quantile of a uniform, which makes the mixture exact), and given z < −1/σ for a flipped
// one. Every bit takes its normal draw, used or not: the draws stay in step.
void awgn_magnitudes(int32_t n, const ChannelPoint& P, uint64_t frame, const uint8_t* flips,
                     double* mag) {
    const double sigma = 1.0 / std::sqrt(2.0 * P.snr), beyond = std::sqrt(2.0 * P.snr);
    const double pb = flip_probability(P.snr);
    PhiloxStream z = stream(P, frame, magnitude);
    PhiloxStream other = stream(P, frame, fallback);
    for (int32_t p = 0, i = 0; p < n; ++p)
        for (int32_t b = 0; b < P.m; ++b, ++i) {
            double drawn = ziggurat.draw(z);
            if ((flips[p] >> b) & 1) {
                mag[i] = -sigma * normal_quantile(other.open_unit() * pb) - 1.0;
                continue;
            }
            if (drawn <= -beyond) drawn = -normal_quantile(other.open_unit() * (1.0 - pb));
            mag[i] = 1.0 + sigma * drawn;
        }
}

// A symbol of fsk as its pattern stream draws it: the sent tone's energy, M and j*.
struct FskSymbol {
    double sent, strongest;
    uint32_t offset;
};

FskSymbol fsk_symbol(PhiloxStream& s, double amplitude, uint32_t q) {
    const double r = std::sqrt(-std::log(s.open_unit()));  // |CN(0, 1)|, its angle uniform
    const double theta = 2.0 * M_PI * s.open_unit();
    const double re = amplitude + r * std::cos(theta), im = r * std::sin(theta);
    // The largest of q − 1 Exp(1) energies: P(M < x) = (1 − e^(−x))^(q − 1).
    const double M = -std::log(-std::expm1(std::log(s.open_unit()) / (q - 1)));
    const auto j = 1 + static_cast<uint32_t>(((s.next() >> 32) * (q - 1)) >> 32);
    return {re * re + im * im, M, j};
}

void fsk_pattern(int32_t n, const ChannelPoint& P, uint64_t frame, uint8_t* out) {
    const uint32_t q = 1u << P.m;
    const double amplitude = std::sqrt(P.snr);
    PhiloxStream s = stream(P, frame, pattern);
    for (int32_t p = 0; p < n; ++p) {
        const FskSymbol e = fsk_symbol(s, amplitude, q);
        out[p] = e.sent > e.strongest ? 0 : static_cast<uint8_t>(e.offset);
    }
}

// Every tone's likelihood I0(x), x = 2·√snr·√E, over the strongest one's: the noise tones
// other than j* are Exp(1) given below M. With I0(x) = μ(x)·e^ε(x) (I0Parts), a tone's share
// is μ/μ_top · e^(ε − ε_top), one exponential a tone at most.
void fsk_values(int32_t n, const ChannelPoint& P, uint64_t frame, const uint8_t* hard,
                double* out) {
    const uint32_t q = 1u << P.m;
    const double amplitude = std::sqrt(P.snr);
    PhiloxStream s = stream(P, frame, pattern), tones = stream(P, frame, magnitude);
    for (int32_t p = 0; p < n; ++p, out += q) {
        const FskSymbol e = fsk_symbol(s, amplitude, q);
        const uint32_t d = e.sent > e.strongest ? 0 : e.offset;
        const uint32_t c = hard[p] ^ d;  // the value sent
        const double below = -std::expm1(-e.strongest);
        const I0Parts top =
            bessel_i0_parts(2.0 * amplitude * std::sqrt(std::max(e.sent, e.strongest)));
        const double small = std::exp(-top.exponent) / top.mantissa;  // a tone of ε = 0
        for (uint32_t j = 0; j < q; ++j) {
            double E = j == 0 ? e.sent : e.strongest;
            if (j != 0 && j != e.offset) E = -std::log1p(-tones.open_unit() * below);
            const I0Parts v = bessel_i0_parts(2.0 * amplitude * std::sqrt(E));
            out[c ^ j] = v.exponent == 0.0
                             ? v.mantissa * small
                             : v.mantissa / top.mantissa * std::exp(v.exponent - top.exponent);
        }
    }
}

constexpr std::size_t frames_per_task = 64;

}  // namespace

double normal_quantile(double p) {
    // Acklam's rational approximations (1.15e-9 relative), then one Halley step on erfc.
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                                   -2.759285104469687e+02, 1.383577518672690e+02,
                                   -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                                   -1.556989798598866e+02, 6.680131188771972e+01,
                                   -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                                   -2.400758277161838e+00, -2.549732539343734e+00,
                                   4.374664141464968e+00, 2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                                   2.445134137142996e+00, 3.754408661907416e+00};
    constexpr double low = 0.02425;
    double x;
    if (p < low || p > 1 - low) {
        const double t = std::sqrt(-2.0 * std::log(p < low ? p : 1 - p));
        x = (((((c[0] * t + c[1]) * t + c[2]) * t + c[3]) * t + c[4]) * t + c[5]) /
            ((((d[0] * t + d[1]) * t + d[2]) * t + d[3]) * t + 1);
        if (p > low) x = -x;
    } else {
        const double t = p - 0.5, r = t * t;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * t /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }
    const double e = 0.5 * std::erfc(-x / M_SQRT2) - p;
    const double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

I0Parts bessel_i0_parts(double x) {
    // Abramowitz and Stegun 9.8.1 and 9.8.2.
    if (x < 3.75) {
        const double t = (x / 3.75) * (x / 3.75);
        return {1 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (
                    0.2659732 + t * (0.0360768 + t * 0.0045813))))), 0.0};
    }
    const double t = 3.75 / x;
    const double scaled = 0.39894228 + t * (0.01328592 + t * (0.00225319 + t * (
        -0.00157565 + t * (0.00916281 + t * (-0.02057706 + t * (0.02635537 + t * (
        -0.01647633 + t * 0.00392377)))))));
    return {scaled / std::sqrt(x), x};
}

bool channel_frames(int32_t n, int32_t k, const ChannelPoint& P, uint64_t first,
                    std::size_t count, uint8_t* messages, uint8_t* patterns, uint8_t* erased,
                    const BatchOptions& options, const SystematicEncoder* encoder) {
    const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    const bool erasures = erased != nullptr && P.tau > 0 && P.channel == SoftChannel::awgn;
    return run_batch(count, frames_per_task, options, [&](std::size_t begin, std::size_t end) {
        std::vector<double> mag(erasures ? un * P.m : 0);
        uint8_t codeword[256];
        for (std::size_t w = begin; w < end; ++w) {
            const uint64_t frame = first + w;
            uint8_t* e = patterns + w * un;
            draw_message(k, P, frame, messages + w * uk);
            if (P.channel == SoftChannel::fsk)
                fsk_pattern(n, P, frame, e);
            else
                awgn_pattern(n, P, frame, e);
            if (erasures) {
                awgn_magnitudes(n, P, frame, e, mag.data());
                for (std::size_t p = 0; p < un; ++p)
                    erased[w * un + p] = std::any_of(&mag[p * P.m], &mag[(p + 1) * P.m],
                                                     [&](double y) { return y < P.tau; });
            }
            if (encoder == nullptr) continue;
            encoder->encode(messages + w * uk, codeword);
            for (std::size_t p = 0; p < un; ++p) e[p] ^= codeword[p];
        }
    });
}

bool channel_values(int32_t n, const ChannelPoint& P, const uint64_t* frames, std::size_t count,
                    const uint8_t* hard, double* values, const BatchOptions& options) {
    const auto un = static_cast<std::size_t>(n), m = static_cast<std::size_t>(P.m);
    const std::size_t width = P.channel == SoftChannel::awgn ? m : std::size_t{1} << m;
    return run_batch(count, frames_per_task, options, [&](std::size_t begin, std::size_t end) {
        std::vector<uint8_t> flips(un);
        for (std::size_t w = begin; w < end; ++w) {
            const uint8_t* h = hard + w * un;
            double* out = values + w * un * width;
            if (P.channel == SoftChannel::fsk) {
                fsk_values(n, P, frames[w], h, out);
                continue;
            }
            awgn_pattern(n, P, frames[w], flips.data());
            awgn_magnitudes(n, P, frames[w], flips.data(), out);
            const double scale = 4.0 * P.snr;  // 2y/σ²
            for (std::size_t p = 0; p < un; ++p, out += m)
                for (std::size_t b = 0; b < m; ++b) out[b] *= (h[p] >> b) & 1 ? -scale : scale;
        }
    });
}

}  // namespace rsl
