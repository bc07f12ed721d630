// The native classical path for (255, 223) words with 16 random errors: syndromes,
// Berlekamp–Massey, Chien search and correction, per word, and each stage on its own.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "poly/classical.hpp"
#include "poly/encode.hpp"
#include "isa_context.hpp"
#include "rs_words.hpp"

namespace {

// These counts sit exactly at the classical limit: n − k = 32 check symbols correct (255 − 223) /
// 2 = 16 errors, so one more error would make the decode check in BM_classical_path fail.
constexpr int n = 255, k = 223, errors = 16;

// Built on the first call and kept for the whole run, so the benchmarks here rotate through the
// same 64 words. The fixed seed 2024 is passed for each build.
const std::vector<rsl::Poly>& words() {
    static const auto w = [] {
        std::vector<rsl::Poly> received;
        // Only the received words are kept; the sent messages are dropped, which is why the full
        // path below can check a result by its length but not by its content.
        for (auto& word : rsl_bench::noisy_words(n, k, errors, 64, 2024))
            received.push_back(std::move(word.received));
        return received;
    }();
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
        // Adds 1 when the message has k symbols. After the loop the sum must equal i, which counts
        // iterations, so a single result of another length turns the run into an error.
        decoded += msg.size() == k;
        benchmark::DoNotOptimize(msg);
    }
    if (decoded != i) state.SkipWithError("a word within the radius did not decode");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_classical_path);

void BM_rs_syndromes(benchmark::State& state) {
    size_t i = 0;
    // The literal 64 has to match the word count requested in words(); a smaller set there would
    // make this index run past the end.
    for (auto _ : state) benchmark::DoNotOptimize(rsl::rs_syndromes(n, k, words()[i++ % 64]));
}
BENCHMARK(BM_rs_syndromes);

void BM_berlekamp_massey(benchmark::State& state) {
    // Syndromes are computed ahead of the loop, so the timing covers Berlekamp–Massey alone. The
    // two stage benchmarks below prepare their inputs in the same way.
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
        // Entry w of positions was derived from word w, so both must be indexed alike.
        benchmark::DoNotOptimize(rsl::correct_at_positions(n, k, positions[w], words()[w]));
    }
}
BENCHMARK(BM_correct_at_positions);

}  // namespace

// The batch encoder's tabulated shift register against the plain one (rs_encode), for a high
// and a low rate code: 4096 messages a call.
void encode_messages(benchmark::State& state, bool tabulated) {
    const auto n = static_cast<int32_t>(state.range(0)), k = static_cast<int32_t>(state.range(1));
    const std::size_t count = 4096, un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    std::vector<uint8_t> msgs(count * uk), out(count * un);
    // Fixed, repeatable message bytes: 7, 158, then 309 mod 256 = 53. As 151 is odd, a run of 256
    // bytes takes each value once.
    for (std::size_t i = 0; i < msgs.size(); ++i) msgs[i] = static_cast<uint8_t>(i * 151 + 7);
    uint8_t g[256];
    rsl::rs_generator(n, k, g);
    for (auto _ : state) {
        if (tabulated) {
            // The encoder is constructed inside the timed loop, so its setup cost is included,
            // spread over 4096 messages. The plain path gets its generator g from outside the
            // timing.
            const rsl::SystematicEncoder encoder(n, k);
            for (std::size_t i = 0; i < count; ++i) encoder.encode(&msgs[i * uk], &out[i * un]);
        } else {
            for (std::size_t i = 0; i < count; ++i)
                rsl::rs_encode(n, k, g, &msgs[i * uk], &out[i * un]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
void BM_rs_encode(benchmark::State& state) { encode_messages(state, false); }
void BM_systematic_encoder(benchmark::State& state) { encode_messages(state, true); }
BENCHMARK(BM_rs_encode)->Args({255, 223})->Args({71, 30});
BENCHMARK(BM_systematic_encoder)->Args({255, 223})->Args({71, 30});
