// The complete list decoder (see list_complete.hpp for why it differs from the list path):
//
//   S, Berlekamp–Massey, the classical candidate        decode_context
//   (d_Lam, d_xB), the parameters for them              basis_degrees, complete_params
//   points, interpolation                               all_points, interpolate
//   every series root of the first Q                    all_series_roots
//   β/λ of each, Λ* = λ·Λ + β·x·B, its correction       rational_reconstruction, correct
//
// then every candidate re-encoded, kept within the radius, nearest first. One Q serves: the
// parameters make every non-zero Q of the system have every root that a codeword within the
// radius gives.
#include <algorithm>
#include <atomic>
#include <iomanip>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/interrupt.hpp"
#include "decoder/list_complete.hpp"
#include "decoder/list_stages.hpp"
#include "gf/alpha_powers.hpp"
#include "gf/gf.hpp"
#include "interp/interp.hpp"
#include "poly/classical.hpp"
#include "poly/encode.hpp"

namespace rsl {
namespace {

// interpolation_points' points, Λ and B evaluated at every α^l in one run each instead of by
// Horner at each position: with the short polynomials of the larger radii this was a tenth of
// a word's time.
Points all_points(const DecodeContext& ctx, const Field& F) {
    uint8_t Lv[256], Bv[256];
    const auto at_powers = [&F](const Poly& p, uint8_t* out) {
        const std::vector<uint8_t> c(p.begin(), p.end());
        eval_alpha_powers(c.data(), c.size(), 0, F.q1, out, F);
    };
    at_powers(ctx.Lam, Lv);
    at_powers(ctx.B, Bv);
    Points pts;
    for (int32_t p = 0; p < ctx.n; ++p) {
        const std::size_t q1 = F.q1, e = static_cast<std::size_t>(p) % q1;
        const std::size_t l = (q1 - e) % q1;  // α^l = α^(−p)
        const uint8_t x = F.inv_pow[e];
        const uint8_t d = F.mul(x, Bv[l]);
        pts.xs.push_back(x);
        pts.at_infinity.push_back(d == 0);
        pts.ys.push_back(d == 0 ? 0 : F.div(Lv[l], d));
    }
    return pts;
}

Poly times_x(const Poly& B) {
    Poly xB(B.size() + 1, 0);
    std::copy(B.begin(), B.end(), xB.begin() + 1);
    return xB;
}

}  // namespace

BasisDegrees basis_degrees(const DecodeContext& ctx) {
    const auto N = static_cast<int32_t>(ctx.S.size());
    const Poly xB = times_x(ctx.B);
    // Γ = Λ·S and Δ = x·B·S mod x^N, the second components of the basis vectors.
    const int32_t d_Gamma = poly_deg(poly_mul_trunc(ctx.Lam, ctx.S, N, *ctx.field));
    const int32_t d_Delta = poly_deg(poly_mul_trunc(xB, ctx.S, N, *ctx.field));
    const BasisDegrees d{.d_Lam = std::max(poly_deg(ctx.Lam), d_Gamma + 1),
                         .d_xB = std::max(poly_deg(xB), d_Delta + 1)};
    if (d.d_Lam + d.d_xB != N + 1)
        throw std::logic_error("Berlekamp-Massey's basis is not reduced: degrees " +
                               std::to_string(d.d_Lam) + " + " + std::to_string(d.d_xB));
    return d;
}

namespace {

std::atomic<bool> use_zeros{true};
std::atomic<double> interp_work{complete_interp_work};

std::string figure(double x, const char* unit) {
    std::ostringstream out;
    out << std::setprecision(3) << x << unit;
    return out.str();
}

// Why radius r has no decoder, with what it would ask: the parameters the decoder would take
// (or, when none fit its bounds, those of the least multiplicity that has any) and their
// predicted seconds a word, memory and root search steps, beside the limits.
std::string refusal(int32_t n, int32_t k, int32_t r, int32_t d_Lam,
                    const std::optional<WuParams>& taken) {
    const int32_t d_xB = n - k + 1 - d_Lam;
    const std::string head = "radius " + std::to_string(r) + " for n=" + std::to_string(n) +
                             ", k=" + std::to_string(k);
    const std::optional<WuParams> P =
        taken ? taken : complete_params_unbounded(n, k, r, d_Lam, d_xB);
    if (!P)
        return head + " needs a multiplicity past " + std::to_string(4 * complete_max_m) +
               ", at least " + figure(complete_cost_floor(n, 4 * complete_max_m), " s") +
               " a word (basis degrees " + std::to_string(d_Lam) + ", " + std::to_string(d_xB) +
               "), past the decoder's limit of " + figure(complete_max_seconds, " s");
    const CompleteLoad load = complete_load(n, *P);
    return head + " would cost about " + figure(load.seconds, " s") + " a word, " +
           figure(load.bytes / double(1 << 20), " MiB") + " and " +
           figure(load.root_steps, " root search steps") + " (m=" + std::to_string(P->m) +
           ", Ly=" + std::to_string(P->Ly) + ", LQ=" + std::to_string(P->LQ) +
           ", basis degrees " + std::to_string(d_Lam) + ", " + std::to_string(d_xB) +
           "), past the decoder's limits of " + figure(complete_max_seconds, " s") + ", " +
           figure(double(complete_max_bytes) / double(1 << 20), " MiB") + ", " +
           figure(complete_max_root_steps, " steps") + " and m <= " +
           std::to_string(complete_max_m);
}

}  // namespace

void complete_use_zeros(bool use) { use_zeros.store(use, std::memory_order_relaxed); }

void complete_set_interp_work(double units) {
    interp_work.store(units, std::memory_order_relaxed);
}

CompleteListDecoder::CompleteListDecoder(int32_t n, int32_t k, int32_t r, int32_t m,
                                         const Field& F)
    : n_(n), k_(k), r_(r), F_(&F), interp_work_(interp_work.load(std::memory_order_relaxed)) {
    if (n < 2 || n > int32_t(F.q1) || k < 1 || k >= n)
        throw std::invalid_argument("need 1 <= k < n <= " + std::to_string(F.q1) +
                                    ", got n=" + std::to_string(n) + ", k=" + std::to_string(k));
    const int32_t N = n - k;
    if (r < 0 || r > complete_radius(n, k))
        throw std::invalid_argument("radius must be in 0.." +
                                    std::to_string(complete_radius(n, k)) + ", got " +
                                    std::to_string(r));
    const auto choose = [&](int32_t d_Lam, int32_t zeros) {
        const int32_t d_xB = N + 1 - d_Lam;
        return m > 0 ? complete_params_at(n, k, r, d_Lam, d_xB, m, zeros)
                     : complete_params_serving(n, k, r, d_Lam, d_xB, zeros);
    };
    // Outcomes with d_Lam or d_xB past r need no parameters: λ or β is then 0, and the
    // classical candidate is the only one.
    params_.resize(static_cast<std::size_t>(N) + 2);
    near_.resize(static_cast<std::size_t>(N) + 2);
    for (int32_t d_Lam = N + 1 - r; r > N / 2 && d_Lam <= r; ++d_Lam) {
        auto& P = params_[static_cast<std::size_t>(d_Lam)];
        P = choose(d_Lam, 0);
        if (!P) {
            if (m > 0)
                throw std::length_error("radius " + std::to_string(r) + " for n=" +
                                        std::to_string(n) + ", k=" + std::to_string(k) +
                                        " has no parameters at multiplicity " +
                                        std::to_string(m));
            throw std::length_error(refusal(n, k, r, d_Lam, std::nullopt));
        }
        if (m == 0 && complete_cost(n, *P) > complete_max_seconds)
            throw std::length_error(refusal(n, k, r, d_Lam, P));
        // Parameters for more zeros never cost more, and exist whenever those for none do.
        if (d_Lam < N + 1 - d_Lam && use_zeros.load(std::memory_order_relaxed))
            near_[static_cast<std::size_t>(d_Lam)] = choose(d_Lam, d_Lam);
    }
    encoder_.emplace(n, k, F);
}

const std::optional<WuParams>& CompleteListDecoder::params(int32_t d_Lam, int32_t zeros) const {
    static const std::optional<WuParams> none;
    if (d_Lam < 0 || d_Lam >= std::ssize(params_)) return none;
    const auto at = static_cast<std::size_t>(d_Lam);
    return zeros == d_Lam && near_[at] ? near_[at] : params_[at];
}

void CompleteListDecoder::list_candidates(const DecodeContext& ctx,
                                          std::vector<Poly>& out) const {
    const BasisDegrees d = basis_degrees(ctx);
    if (d.d_Lam > r_ || d.d_xB > r_) return;
    Points points = all_points(ctx, *F_);
    int32_t zeros = 0;
    for (std::size_t i = 0; i < points.ys.size(); ++i)
        zeros += points.ys[i] == 0 && !points.at_infinity[i];
    const WuParams& P = *params(d.d_Lam, zeros);
    ListProblem problem{.P = P, .L_xB = d.d_xB, .max_c = n_ * P.m * (P.m + 1) / 2,
                        .monomials = monomial_list(P.Ly, P.LQ, P.w),
                        .points = std::move(points)};
    // Any non-zero solution has every root a codeword within the radius gives: the least
    // one, without the canonical basis.
    const auto& pts = problem.points;
    const std::vector<int32_t> v =
        some_interpolant(pts.xs, pts.ys, pts.at_infinity, P.m, problem.monomials, P.Ly, P.LQ,
                         P.w, *F_, interp_work_);
    if (v.empty()) throw std::logic_error("the interpolation system has no solution");
    BiPoly Q = vec_to_Q(v, problem.monomials, P.Ly);
    // y = 0 is β = 0, the classical candidate, already listed; with the zeros' parameters Q
    // has a high power of y, which the root search would follow as a repeated root at every
    // level.
    const auto y_power = std::find_if(Q.begin(), Q.end(), [](const Poly& row) {
        return !poly_all_zero(row);
    });
    Q.erase(Q.begin(), y_power);

    std::vector<Poly> roots;
    try {
        roots = all_series_roots(Q, P.Ls + 1, *F_, complete_root_work);
    } catch (const std::bad_alloc&) {
        // The finders' work bound fails as memory does; here it is the word's price.
        throw WorkBoundPassed("root search");
    }
    const Poly xB = times_x(ctx.B);
    for (const Poly& s : roots) {
        // P.t >= r: the parameters may be a larger radius's, cheaper than r's own.
        const auto pair = rational_reconstruction(s, P.t - d.d_Lam, P.t - d.d_xB, *F_);
        if (!pair) continue;
        // λ(0) = 1 and x·B vanishes at 0: Λ*(0) = 1.
        const Poly Lam_star = poly_add(poly_mul(ctx.Lam, pair->lambda, *F_),
                                       poly_mul(xB, pair->beta, *F_));
        const Poly positions = exact_roots(Lam_star, n_, *F_);
        if (positions.empty() || std::ssize(positions) > P.t) continue;
        Poly msg = correct(ctx, positions);
        if (!msg.empty()) out.push_back(std::move(msg));
    }
}

int32_t CompleteListDecoder::distance(const Poly& message, const uint8_t* word) const {
    const auto un = static_cast<std::size_t>(n_), uk = static_cast<std::size_t>(k_);
    std::vector<uint8_t> msg(uk), codeword(un);
    std::transform(message.begin(), message.end(), msg.begin(),
                   [](int32_t c) { return static_cast<uint8_t>(c); });
    encoder_->encode(msg.data(), codeword.data());
    int32_t d = 0;
    for (std::size_t j = 0; j < un; ++j) d += codeword[j] != word[j];
    return d;
}

std::vector<Poly> CompleteListDecoder::decode(const uint8_t* word) const {
    const TraceOff quiet;
    const Poly received(word, word + n_);
    Poly S = rs_syndromes(n_, k_, received, *F_);
    std::vector<Poly> messages;
    if (poly_all_zero(S)) {
        messages.push_back(message_part(received, S.size()));
    } else {
        const DecodeContext ctx = decode_context(n_, k_, received, std::move(S), r_, 0, *F_);
        if (ctx.classical) messages.push_back(*ctx.classical);
        try {
            if (r_ > (n_ - k_) / 2) list_candidates(ctx, messages);
        } catch (const WorkBoundPassed& e) {
            throw WorkBoundPassed(
                "radius " + std::to_string(r_) + " for n=" + std::to_string(n_) + ", k=" +
                std::to_string(k_) + ": this word's " + e.what() + " passed its work bound " +
                "(about " + figure(complete_max_seconds, " s") + " on one core) although " +
                "the radius was priced within it; decode at a smaller radius");
        }
    }

    std::vector<std::pair<int32_t, Poly>> found;
    for (Poly& m : messages) {
        m.resize(static_cast<std::size_t>(k_), 0);
        if (const int32_t d = distance(m, word); d <= r_) found.emplace_back(d, std::move(m));
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<Poly> out;
    out.reserve(found.size());
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

}  // namespace rsl
