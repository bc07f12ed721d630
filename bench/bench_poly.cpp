// Polynomial primitives on full-length (degree-254) operands over GF(2^8).
#include <benchmark/benchmark.h>

#include <random>

#include "gf/gf.hpp"
#include "poly/poly.hpp"
#include "isa_context.hpp"

namespace {

rsl::Poly random_poly(std::mt19937& rng, size_t len) {
    rsl::Poly p(len);
    // Zero is never drawn, so the leading coefficient is non-zero and the degree is exactly len −
    // 1.
    for (auto& c : p) c = std::uniform_int_distribution<int>(1, 255)(rng);
    return p;
}

void BM_poly_mul(benchmark::State& state) {
    std::mt19937 rng(1);
    const auto n = static_cast<size_t>(state.range(0));
    const auto a = random_poly(rng, n), b = random_poly(rng, n);
    for (auto _ : state) benchmark::DoNotOptimize(rsl::poly_mul(a, b));
    // An item is one coefficient product: 255 × 255 = 65025 per call at the larger size.
    state.SetItemsProcessed(state.iterations() * int64_t(n * n));
}
BENCHMARK(BM_poly_mul)->Arg(16)->Arg(255);

void BM_poly_eval(benchmark::State& state) {
    std::mt19937 rng(2);
    const auto n = static_cast<size_t>(state.range(0));
    const auto p = random_poly(rng, n);
    int32_t x = 3;
    for (auto _ : state) {
        // Each result is the next point, so every evaluation must wait for the one before. Setting
        // the low bit keeps x non-zero; at 0 only the constant term would count.
        x = rsl::poly_eval(p, x) | 1;
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_poly_eval)->Arg(16)->Arg(255);

}  // namespace
