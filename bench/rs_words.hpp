// The benchmarks' words: systematic (n, k) codewords of random messages, from the core's
// encoder (rs_encode), with random non-zero errors. Seeded, so every run times the same words
// and figures stay comparable across runs.
#pragma once

#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "gf/gf.hpp"
#include "poly/encode.hpp"
#include "poly/poly.hpp"

namespace rsl_bench {

// wu_decode appends its trace to ./debug.txt: the decodes run in a scratch directory.
inline void enter_scratch_directory() {
    static const bool entered = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "rsl_bench_XXXXXX").string();
        if (mkdtemp(dir.data()) == nullptr) return false;
        std::filesystem::current_path(dir);
        return true;
    }();
    (void)entered;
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
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255), nonzero(1, 255);
    const auto symbol = [&] { return draw == Draw::uniform ? byte(rng) : int(rng() % 256); };
    const auto error = [&] { return draw == Draw::uniform ? nonzero(rng) : int(1 + rng() % 255); };
    std::vector<int> positions(static_cast<std::size_t>(n));
    std::iota(positions.begin(), positions.end(), 0);
    std::vector<uint8_t> g(static_cast<std::size_t>(n - k + 1)), m(static_cast<std::size_t>(k)),
        c(static_cast<std::size_t>(n));
    rsl::rs_generator(n, k, g.data());
    std::vector<Word> words;
    for (int w = 0; w < count; ++w) {
        for (auto& s : m) s = static_cast<uint8_t>(symbol());
        rsl::rs_encode(n, k, g.data(), m.data(), c.data());
        rsl::Poly msg(m.begin(), m.end()), received(c.begin(), c.end());
        std::shuffle(positions.begin(), positions.end(), rng);
        for (int e = 0; e < errors; ++e)
            received[std::size_t(positions[std::size_t(e)])] ^= error();
        words.push_back({msg, received});
    }
    return words;
}

}  // namespace rsl_bench
