// The native classical path for (255, 223) words with 16 random errors: syndromes,
// Berlekamp–Massey, Chien search and correction, per word, and each stage on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "gf/gf.hpp"
#include "poly/classical.hpp"

namespace {

constexpr int n = 255, k = 223, errors = 16;

// Systematic codeword: x^(n−k)·m(x) plus its remainder modulo Π (x + α^i), i < n − k.
rsl::Poly encode(const rsl::Poly& msg) {
    rsl::Poly g{1};
    for (int i = 0; i < n - k; ++i) g = rsl::poly_mul(g, {rsl::gf_pow[i], 1});
    rsl::Poly r(n - k, 0);
    r.insert(r.end(), msg.begin(), msg.end());
    // g is monic: cancelling the top coefficient step by step leaves the remainder below.
    for (int d = n - 1; d >= n - k; --d) {
        const uint8_t c = uint8_t(r[d]);
        for (int j = 0; j <= n - k; ++j) r[d - (n - k) + j] ^= rsl::gf_mul(c, uint8_t(g[j]));
    }
    std::copy(msg.begin(), msg.end(), r.begin() + (n - k));
    return r;
}

std::vector<rsl::Poly> noisy_words(int count) {
    rsl::gf_init_tables();
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> byte(0, 255), nonzero(1, 255);
    std::vector<int> positions(n);
    std::iota(positions.begin(), positions.end(), 0);
    std::vector<rsl::Poly> words;
    for (int w = 0; w < count; ++w) {
        rsl::Poly msg(k);
        for (auto& m : msg) m = byte(rng);
        rsl::Poly word = encode(msg);
        std::shuffle(positions.begin(), positions.end(), rng);
        for (int e = 0; e < errors; ++e) word[positions[e]] ^= nonzero(rng);
        words.push_back(word);
    }
    return words;
}

const std::vector<rsl::Poly>& words() {
    static const auto w = noisy_words(64);
    return w;
}

rsl::Poly locator(const rsl::Poly& r) {
    return rsl::berlekamp_massey(rsl::rs_syndromes(n, k, r)).first;
}

void BM_classical_path(benchmark::State& state) {
    size_t i = 0, decoded = 0;
    for (auto _ : state) {
        const auto& r = words()[i++ % words().size()];
        const auto [Lam, B] = rsl::berlekamp_massey(rsl::rs_syndromes(n, k, r));
        const rsl::Poly positions = rsl::chien_search(Lam, n);
        const rsl::Poly msg = rsl::correct_at_positions(n, k, positions, r);
        decoded += msg.size() == k;
        benchmark::DoNotOptimize(msg);
    }
    if (decoded != i) state.SkipWithError("a word within the radius did not decode");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_classical_path);

void BM_rs_syndromes(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rsl::rs_syndromes(n, k, words()[i++ % 64]));
}
BENCHMARK(BM_rs_syndromes);

void BM_berlekamp_massey(benchmark::State& state) {
    std::vector<rsl::Poly> S;
    for (const auto& r : words()) S.push_back(rsl::rs_syndromes(n, k, r));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rsl::berlekamp_massey(S[i++ % S.size()]));
}
BENCHMARK(BM_berlekamp_massey);

void BM_chien_search(benchmark::State& state) {
    std::vector<rsl::Poly> Lam;
    for (const auto& r : words()) Lam.push_back(locator(r));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rsl::chien_search(Lam[i++ % Lam.size()], n));
}
BENCHMARK(BM_chien_search);

void BM_correct_at_positions(benchmark::State& state) {
    std::vector<rsl::Poly> positions;
    for (const auto& r : words())
        positions.push_back(rsl::chien_search(locator(r), n));
    size_t i = 0;
    for (auto _ : state) {
        const size_t w = i++ % positions.size();
        benchmark::DoNotOptimize(rsl::correct_at_positions(n, k, positions[w], words()[w]));
    }
}
BENCHMARK(BM_correct_at_positions);

}  // namespace
