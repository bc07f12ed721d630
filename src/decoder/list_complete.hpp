// The complete list decoder: every codeword within a radius r of the received word, none left
// out, built from the list path's stages where they serve and from variants where they cannot.
//
// Why the variants. Write N = n − k and S the syndromes. The pairs (a, b) with a·S ≡ b
// (mod x^N) form a module over GF(2^8)[x]; Berlekamp–Massey's (Λ, ΛS mod x^N) and
// (x·B, x·B·S mod x^N) are a reduced basis of it (Fitzpatrick), so with the shifted degree
// deg_s(a, b) = max(deg a, deg b + 1) their degrees d_Lam and d_xB add up to N + 1, and every
// error locator Λ* of e errors is λ·Λ + β·x·B with deg λ <= e − d_Lam, deg β <= e − d_xB and
// λ, β coprime. Wu's parameters take deg Λ and deg(x·B), which fall short of d_Lam and d_xB
// when a remainder is the longer one: λ and β then look less bounded than they are, and at
// (71, 30)'s radius 25 no interpolation within the limits meets those bounds. The list path
// also loses the roots Hensel lifting cannot lift (repeated ones) whenever it lifts others.
//
// Legend: N = n − k, t the radius, (d_Lam, d_xB) the basis degrees, e_min the fewest errors the
// interpolation must serve (fewer are the classical candidate's), K the series length.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "decoder/decoder.hpp"
#include "decoder/params.hpp"
#include "decoder/recover.hpp"
#include "poly/encode.hpp"
#include "poly/poly.hpp"
#include "roots/roots.hpp"

namespace rsl {

// The largest multiplicity interpolated: the structured interpolation's own (its Taylor tables).
inline constexpr int32_t complete_max_m = 128;
// The most bytes Kötter's basis of one word's system may hold.
inline constexpr int64_t complete_max_bytes = int64_t{1} << 28;
// The predicted seconds per word (one core) the default radius may cost: complete_list_radius.
inline constexpr double complete_budget_seconds = 0.03;
// The predicted seconds per word past which a decoder for a radius is refused.
inline constexpr double complete_max_seconds = 5.0;
// The root search's work bound in the complete decoder: its parameters are priced (and refused
// past complete_max_seconds) before any word, so it may search far longer than a bare call to a
// root finder, whose bound only stops runaway inputs; 2^32 steps are a few seconds.
inline constexpr double complete_root_work = 0x1p32;
// The interpolation's work bound in the complete decoder, in kotter_interpolate's units: the
// cost model prices the parameters, and this bound keeps a word the model underprices from
// running far past complete_max_seconds (2^36 units took 6 s on one AVX2 core). Units, not
// seconds: the same word fails on every machine.
inline constexpr double complete_interp_work = 0x1p36;
// The root search's steps the parameters may ask for: a word with more branches than the
// handful counted must still fit.
inline constexpr double complete_max_root_steps = complete_root_work / 2;

struct BasisDegrees {
    int32_t d_Lam = 0, d_xB = 0;
};

// The shifted degrees of Berlekamp–Massey's two basis vectors for the context's syndromes (in
// the context's field).
// Their sum is N + 1; std::logic_error if it is not (the guarantee would not hold).
BasisDegrees basis_degrees(const DecodeContext& ctx);

// Parameters at multiplicity m that make every Λ* of e_min … t errors
// (e_min = max(d_Lam, d_xB): fewer leave λ or β zero, the classical candidate) give a series
// root of every non-zero Q of the system: m·e > LQ + Ly·(e − d_Lam) for those e, and more
// monomials than the system has independent equations: n·m(m + 1)/2 at most, fewer when
// `zeros` points have y = 0 (Λ vanishes at that many positions: a word within d_Lam of the
// classical candidate has zeros = d_Lam, and its system is far from full rank). The smallest Ly
// that allows it, then the least LQ. t, t0, w = d_Lam − d_xB, L_xB = d_xB, Ls = K − 1 with
// K = 2t − N the series length that fixes β/λ; ok is true. Nothing when none exist at this m,
// m is past complete_max_m, or zeros is past d_Lam. Parameters for z zeros serve every word
// with at least z.
std::optional<WuParams> complete_params_at(int32_t n, int32_t k, int32_t t, int32_t d_Lam,
                                           int32_t d_xB, int32_t m, int32_t zeros = 0);

// The parameters at the least multiplicity that has any, past complete_max_m and the bounds of
// complete_fits too (up to 4·complete_max_m): what a refusal names.
std::optional<WuParams> complete_params_unbounded(int32_t n, int32_t k, int32_t t, int32_t d_Lam,
                                                  int32_t d_xB);

// Of those, over every m, the cheapest by complete_cost among the ones complete_fits, when
// it costs less than limit.
std::optional<WuParams> complete_params(
    int32_t n, int32_t k, int32_t t, int32_t d_Lam, int32_t d_xB,
    double limit = std::numeric_limits<double>::infinity(), int32_t zeros = 0);

// The cheapest parameters that find every codeword within r: those of r, or of a larger radius
// up to complete_radius when they cost less (the list is then cut to r). P.t is their radius.
std::optional<WuParams> complete_params_serving(int32_t n, int32_t k, int32_t r, int32_t d_Lam,
                                                int32_t d_xB, int32_t zeros = 0);

// The largest radius at which parameters exist for every outcome of Berlekamp–Massey at some
// multiplicity, whatever it costs: below the Guruswami–Sudan radius n − √(n(k − 1)), at most
// N, at least ⌊N/2⌋ (where the classical candidate is the whole list).
int32_t complete_radius(int32_t n, int32_t k);

// Predicted seconds per word on one core of the complete path with these parameters
// (complete_cost.cpp has the model and its fit), and a floor under it for every parameter set
// of multiplicity m.
double complete_cost(int32_t n, const WuParams& P);
double complete_cost_floor(int32_t n, int32_t m, int32_t zeros = 0);

// What one word asks with these parameters: the predicted seconds, the bytes of Kötter's basis
// ((Ly + 1)·nu) and the root search's steps (L·nu at each of K levels for a handful of
// branches), the last two against complete_max_bytes and complete_max_root_steps.
struct CompleteLoad {
    double seconds, bytes, root_steps;
};
CompleteLoad complete_load(int32_t n, const WuParams& P);

// Whether the parameters stay within the root search's work bound and the memory bound.
bool complete_fits(int32_t n, const WuParams& P);

// The predicted seconds per word at each radius 0 … complete_radius: the most any outcome of
// Berlekamp–Massey within reach costs, every d_Lam from N + 1 − r to r with the parameters of
// a word whose Λ vanishes at no position (words within d_Lam of a codeword take the cheaper
// ones of their zeros); never falling as the radius grows; infinite where no parameters fit
// or they cost limit or more.
std::vector<double> complete_word_costs(
    int32_t n, int32_t k, double limit = std::numeric_limits<double>::infinity());

// The largest radius whose predicted cost per word is within complete_budget_seconds.
int32_t complete_list_radius(int32_t n, int32_t k);

// β/λ ≡ s (mod x^|s|) with deg λ <= a, deg β <= b and λ(0) = 1: the remainder of the
// extended Euclidean algorithm on x^|s| and s where its degree first falls to b, with its
// cofactor. When a + b < |s| every such pair is a multiple of this one; nothing when the
// cofactor breaks a bound or vanishes at 0.
// s holds elements of F.
std::optional<FractionPair> rational_reconstruction(const Poly& s, int32_t a, int32_t b,
                                                    const Field& F = default_field());

// Every power-series root of Q to K coefficients: the Roth–Ruckenstein search on Q divided
// by its largest power of x, each simple root of a node continued by Newton's iteration; at
// most deg_y Q series. Past max_work steps std::bad_alloc, as the root finders fail.
std::vector<Poly> all_series_roots(const BiPoly& Q, int32_t K, const Field& F = default_field(),
                                   double max_work = kMaxWork);

// Whether decoders made from now on give words near their classical candidate the parameters
// of their zeros (the default) or those of every other word: benchmarks time one against the
// other. Atomic; a decoder keeps what it was made with.
void complete_use_zeros(bool use);

// The interpolation's work bound of decoders made from now on (complete_interp_work unless
// the cost model's measurements lift it to time a word past it). Atomic; a decoder keeps what
// it was made with.
void complete_set_interp_work(double units);

// The complete decoder of one (n, k) code over F at radius r, 1 <= k < n <= 2^m − 1 and
// 0 <= r <= complete_radius(n, k) (std::invalid_argument otherwise); the parameters of every
// Berlekamp–Massey outcome are found once, here, by cost (complete_params_serving), or at
// multiplicity m when m > 0 (the cost model's measurements force it). std::length_error, naming
// the predicted seconds a word, the memory and root search steps with the parameters, when some
// outcome has no parameters within the bounds of complete_fits or would cost more than
// complete_max_seconds a word. Words hold elements of F.
class CompleteListDecoder {
public:
    CompleteListDecoder(int32_t n, int32_t k, int32_t r, int32_t m = 0,
                        const Field& F = default_field());

    // The messages of every codeword at distance <= r of the word (n bytes), nearest first,
    // equal distances by message bytes; no trace is written. WorkBoundPassed, naming the
    // radius and the bound, when its interpolation or root search passes its work bound
    // (complete_interp_work, complete_root_work).
    std::vector<Poly> decode(const uint8_t* word) const;

    // The parameters of the outcome with basis degrees (d_Lam, N + 1 − d_Lam), if it needs any,
    // for a word whose Λ vanishes at `zeros` positions.
    const std::optional<WuParams>& params(int32_t d_Lam, int32_t zeros = 0) const;

private:
    // The candidates of the interpolation, each a codeword within r of the word or not.
    void list_candidates(const DecodeContext& ctx, std::vector<Poly>& out) const;
    // The distance from the message's codeword to the word.
    int32_t distance(const Poly& message, const uint8_t* word) const;

    int32_t n_, k_, r_;
    std::vector<std::optional<WuParams>> params_;  // by d_Lam
    // By d_Lam < d_xB: for a word whose Λ vanishes at d_Lam positions, as every word within d_Lam
    // of a codeword (its classical candidate) has it; its system is far from full rank.
    std::vector<std::optional<WuParams>> near_;
    std::optional<SystematicEncoder> encoder_;  // for the distances, once (n, k) is checked
    const Field* F_;
    double interp_work_;  // the interpolation's work bound
};

}  // namespace rsl
