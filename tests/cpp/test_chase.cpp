// The Chase decoder's test words decoded from syndromes updated one symbol at a time, against
// decode_errata on the test words themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

#include "batch/chase.hpp"
#include "poly/encode.hpp"
#include "poly/errata.hpp"

using namespace rsl;

namespace {

struct Words {
    std::vector<uint8_t> hard, second;
    std::vector<int64_t> weak;
};

// Codewords with t errors (even words) or t + 1 (odd ones), and η distinct weak positions: the
// first outside the errors with the hard decision as its value to try (a test word that
// changes nothing there), then the errors' positions in turn, with the value sent to try on
// every other one and a random value on the rest.
Words chase_words(int n, int k, int eta, std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    uint8_t g[256];
    rs_generator(n, k, g);
    const auto un = static_cast<std::size_t>(n), ue = static_cast<std::size_t>(eta);
    Words w{std::vector<uint8_t>(count * un), std::vector<uint8_t>(count * ue),
            std::vector<int64_t>(count * ue)};
    std::vector<uint8_t> msg(static_cast<std::size_t>(k)), sent(un);
    std::vector<int64_t> order(un);
    std::iota(order.begin(), order.end(), 0);
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t* word = w.hard.data() + i * un;
        for (auto& m : msg) m = static_cast<uint8_t>(rng());
        rs_encode(n, k, g, msg.data(), sent.data());
        std::copy(sent.begin(), sent.end(), word);
        std::shuffle(order.begin(), order.end(), rng);
        const std::size_t errors = static_cast<std::size_t>((n - k) / 2) + i % 2;
        for (std::size_t e = 0; e < errors; ++e)
            word[order[e]] ^= static_cast<uint8_t>(1 + rng() % 255);
        for (std::size_t j = 0; j < ue; ++j) {
            const auto p = static_cast<std::size_t>(j == 0 ? order[un - 1] : order[j - 1]);
            w.weak[i * ue + j] = static_cast<int64_t>(p);
            const auto other = static_cast<uint8_t>(rng());
            w.second[i * ue + j] = j == 0 ? word[p] : j % 2 == 1 ? sent[p] : other;
        }
    }
    return w;
}

}  // namespace

class ChaseTrials : public testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(ChaseTrials, DecodeAsTheirTestWordsDo) {
    const auto [n, k, eta] = GetParam();
    const std::size_t count = 40, per = (std::size_t{1} << eta) - 1;
    const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    const auto ue = static_cast<std::size_t>(eta);
    const Words w = chase_words(n, k, eta, count, static_cast<unsigned>(n * 31 + eta));
    std::vector<uint8_t> want_msg(count * per * uk), want_ok(count * per), test(un);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t t = 1; t <= per; ++t) {
            std::copy_n(w.hard.begin() + static_cast<std::ptrdiff_t>(i * un), un, test.begin());
            for (std::size_t j = 0; j < ue; ++j)
                if (((t >> j) & 1) != 0)
                    test[static_cast<std::size_t>(w.weak[i * ue + j])] = w.second[i * ue + j];
            const std::size_t row = i * per + t - 1;
            want_ok[row] = decode_errata(n, k, test.data(), nullptr, want_msg.data() + row * uk);
        }
    ASSERT_NE(std::count(want_ok.begin(), want_ok.end(), 1), 0);
    ASSERT_NE(std::count(want_ok.begin(), want_ok.end(), 0), 0);
    for (const unsigned threads : {1u, 2u}) {
        std::vector<uint8_t> msg(count * per * uk), ok(count * per);
        BatchOptions options;
        options.threads = threads;
        ASSERT_TRUE(chase_trials_batch(n, k, w.hard.data(), w.weak.data(), w.second.data(),
                                       count, eta, msg.data(), ok.data(), options));
        EXPECT_EQ(ok, want_ok) << threads << " threads";
        EXPECT_EQ(msg, want_msg) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ChaseTrials,
                         testing::Values(std::make_tuple(15, 11, 1), std::make_tuple(15, 11, 8),
                                         std::make_tuple(255, 239, 4),
                                         std::make_tuple(255, 223, 10),
                                         std::make_tuple(255, 1, 3), std::make_tuple(7, 1, 7)));
