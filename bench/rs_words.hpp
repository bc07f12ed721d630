// The benchmarks' words: systematic (n, k) codewords of random messages with random non-zero
// errors. Seeded, so every run times the same words and figures stay comparable across runs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "gf/gf.hpp"
#include "poly/poly.hpp"

namespace rsl_bench {

// Systematic codeword: x^(n−k)·m(x) plus its remainder modulo Π (x + α^i), i < n − k.
inline rsl::Poly encode(int n, int k, const rsl::Poly& msg) {
    rsl::Poly g{1};
    for (int i = 0; i < n - k; ++i) g = rsl::poly_mul(g, {rsl::gf_pow[i], 1});
    rsl::Poly r(std::size_t(n - k), 0);
    r.insert(r.end(), msg.begin(), msg.end());
    // g is monic: cancelling the top coefficient step by step leaves the remainder below.
    for (int d = n - 1; d >= n - k; --d) {
        const uint8_t c = uint8_t(r[std::size_t(d)]);
        for (int j = 0; j <= n - k; ++j)
            r[std::size_t(d - (n - k) + j)] ^= rsl::gf_mul(c, uint8_t(g[std::size_t(j)]));
    }
    std::copy(msg.begin(), msg.end(), r.begin() + (n - k));
    return r;
}

struct Word {
    rsl::Poly msg, received;
};

// How symbols come from the generator: std::uniform_int_distribution over [0, 255] and
// [1, 255], or the raw output modulo 256 and 1 + modulo 255. The same seed gives different
// words; each benchmark keeps the draw its figures were first measured with.
enum class Draw { uniform, modulo };

// `count` words with `errors` errors each. Per word, in this order: the k message symbols, a
// shuffle of the positions (continuing from the previous word's order, not from 0..n−1), and
// the error values, added at the first `errors` positions.
inline std::vector<Word> noisy_words(int n, int k, int errors, int count, uint32_t seed,
                                     Draw draw = Draw::uniform) {
    rsl::gf_init_tables();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255), nonzero(1, 255);
    const auto symbol = [&] { return draw == Draw::uniform ? byte(rng) : int(rng() % 256); };
    const auto error = [&] { return draw == Draw::uniform ? nonzero(rng) : int(1 + rng() % 255); };
    std::vector<int> positions(static_cast<std::size_t>(n));
    std::iota(positions.begin(), positions.end(), 0);
    std::vector<Word> words;
    for (int w = 0; w < count; ++w) {
        rsl::Poly msg(static_cast<std::size_t>(k));
        for (auto& m : msg) m = symbol();
        rsl::Poly received = encode(n, k, msg);
        std::shuffle(positions.begin(), positions.end(), rng);
        for (int e = 0; e < errors; ++e)
            received[std::size_t(positions[std::size_t(e)])] ^= error();
        words.push_back({msg, received});
    }
    return words;
}

}  // namespace rsl_bench
