// Power-series roots y = f(x) of Q(x, y) over GF(2^8), truncated to K coefficients: Hensel
// lifting from the simple roots of Q(0, y), and the Roth–Ruckenstein depth-first search.
//
// Legend: Q[j] multiplies y^j (a BiPoly); f is a series in x, lowest order first; K is the
// number of coefficients of every returned series; n is a working precision (mod x^n).
// The finders take Q with field elements for coefficients and every row in normal form (as
// vec_to_Q makes it; decoder/entry.hpp makes it of a caller's lists).
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "common/interrupt.hpp"
#include "gf/field.hpp"
#include "poly/poly.hpp"

namespace rsl {

// Soundness limits. The full decode asks for Ls + 1 coefficients (a few dozen) of polynomials
// with about a dozen y-coefficients and stays orders of magnitude below both; they only stop
// a call whose K or budgets could never be served from hanging or exhausting memory.
// Series coefficients held at once, collected or on the search stack: 2^24 int32 = 64 MiB.
inline constexpr int64_t kMaxHeldCoefficients = int64_t{1} << 24;
// Inner-loop steps of one call (truncated products, transforms, prefix copies): 2^26 is a
// few hundredths of a second, and under a second with the sanitizers on; lifting a series that never ends costs about 3·len(Q)·K^2 steps, a search
// chain of depth d about d^2/2 plus len(Q) times the node polynomials' sizes.
inline constexpr double kMaxWork = 0x1p26;

// Counts a finder's work; past its limit (kMaxWork unless a caller that has priced its search
// gives another) the call fails as if the memory had run out. The same count decides when to
// ask whether the call should stop.
class WorkMeter {
public:
    explicit WorkMeter(double limit = kMaxWork) : limit_(limit) {}
    void charge(double steps) {
        done_ += steps;
        if (done_ > limit_) throw std::bad_alloc();
        poll_.add(static_cast<int64_t>(steps));
    }

private:
    double limit_;
    double done_ = 0;
    InterruptPoll poll_;
};

// c_j = Q[j][0] (0 for an empty row): the coefficients of Q(0, y).
Poly constant_slice(const BiPoly& Q);
// The field elements a with Σ c_j a^j = 0, ascending (elements of F, the default field unless
// given).
std::vector<int32_t> slice_roots(const Poly& c, const Field& F = default_field());
// The series in order, each kept only the first time an equal sequence is met.
std::vector<Poly> series_without_repeats(std::vector<Poly> series);

// Q(x, f(x)) mod x^n; [0] for n <= 0. Q needs at least one row.
Poly bipoly_subst_trunc(const BiPoly& Q, const Poly& f, int32_t n);
Poly bipoly_subst_trunc(const BiPoly& Q, const Poly& f, int32_t n, WorkMeter& meter,
                        const Field& F = default_field());
// (∂Q/∂y)(x, f(x)) mod x^n: in characteristic 2 only the odd powers of y contribute.
Poly bipoly_dy_trunc(const BiPoly& Q, const Poly& f, int32_t n);
Poly bipoly_dy_trunc(const BiPoly& Q, const Poly& f, int32_t n, WorkMeter& meter,
                     const Field& F = default_field());
// 1/D mod x^n by Newton's iteration; needs D[0] != 0.
Poly series_inverse(const Poly& D, int32_t n);
Poly series_inverse(const Poly& D, int32_t n, WorkMeter& meter,
                    const Field& F = default_field());

// The series roots grown from the first max_roots roots of Q(0, y), ascending by f(0).
std::vector<Poly> hensel_series(const BiPoly& Q, int32_t K, int32_t max_roots);

// Q(x, x·y + a) / x^m with m the largest power of x dividing it, trailing zero rows removed;
// empty when the substitution is zero.
BiPoly rr_transform(const BiPoly& Q, int32_t a, const Field& F = default_field());
// At most max_br series in depth-first collection order, largest candidate explored first. In
// a field F other than the default, Q's coefficients are elements of F.
std::vector<Poly> rr_series(const BiPoly& Q, int32_t K, int32_t max_br,
                            const Field& F = default_field());

}  // namespace rsl
