// The root finders on polynomials shaped like the decoder's first interpolation polynomial.
//
// How Q is made: Q(x, y) = (y + s(x))·R(x, y) with s the decoded series and R random (fixed
// seed, non-zero coefficients), of y-degree Ly − 1 and with row j of x-degree
// LQ − w·j − deg s, so that every monomial x^a·y^j of Q obeys a + w·j <= LQ as the
// interpolation's do. Q(0, y) then has the root s(0) and whatever roots R(0, y) happens to have.
//   n = 15, k = 5 (the worked decode): Ly = 7, LQ = 10, w = −1, K = Ls + 1 = 5,
//     s = [104, 244, 67, 69, 225].
//   n = 31, k = 11: Ly = 11, LQ = 25, w = 0, K = Ls + 1 = 9, s a fixed series of 9 terms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "gf/gf.hpp"
#include "roots/roots.hpp"
#include "isa_context.hpp"

namespace {

struct Shape {
    int Ly, LQ, w;
    rsl::Poly s;
};

const Shape kN15 = {7, 10, -1, {104, 244, 67, 69, 225}};
const Shape kN31 = {11, 25, 0, {17, 200, 3, 91, 250, 6, 128, 77, 42}};

rsl::BiPoly make_Q(const Shape& sh, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(1, 255);
    const int ds = rsl::poly_deg(sh.s);
    rsl::BiPoly R(static_cast<size_t>(sh.Ly));  // y-degree Ly − 1
    for (int j = 0; j < sh.Ly; ++j) {
        R[j].resize(static_cast<size_t>(sh.LQ - sh.w * j - ds + 1));
        for (auto& c : R[j]) c = byte(rng);
    }
    // (y + s)·R: row j is R[j − 1] + s·R[j].
    rsl::BiPoly Q(static_cast<size_t>(sh.Ly + 1), rsl::Poly{0});
    for (int j = 0; j < sh.Ly; ++j) {
        Q[j] = rsl::poly_add(Q[j], rsl::poly_mul(sh.s, R[j]));
        Q[j + 1] = rsl::poly_add(Q[j + 1], R[j]);
    }
    return Q;
}

// The series must be among the roots found, or the benchmark measures the wrong thing.
void expect_root(const std::vector<rsl::Poly>& found, const rsl::Poly& s) {
    for (const auto& f : found)
        if (f == s) return;
    std::abort();
}

template <class Finder>
void run(benchmark::State& state, const Shape& sh, Finder finder) {
    const rsl::BiPoly Q = make_Q(sh, 2024);
    const auto K = static_cast<int32_t>(sh.s.size());
    expect_root(finder(Q, K), sh.s);
    for (auto _ : state) benchmark::DoNotOptimize(finder(Q, K));
}

auto hensel = [](const rsl::BiPoly& Q, int32_t K) { return rsl::hensel_series(Q, K, 64); };
auto rr = [](const rsl::BiPoly& Q, int32_t K) { return rsl::rr_series(Q, K, 256); };

void BM_hensel_n15(benchmark::State& state) { run(state, kN15, hensel); }
void BM_rr_n15(benchmark::State& state) { run(state, kN15, rr); }
void BM_hensel_n31(benchmark::State& state) { run(state, kN31, hensel); }
void BM_rr_n31(benchmark::State& state) { run(state, kN31, rr); }
BENCHMARK(BM_hensel_n15);
BENCHMARK(BM_rr_n15);
BENCHMARK(BM_hensel_n31);
BENCHMARK(BM_rr_n31);

}  // namespace
