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

namespace {

// LLRs of codewords of F whose errors sit where the Chase decoder looks: `errors` symbols each
// wrong in one bit of |LLR| 0.1·(e + 1) (their runner-up is the symbol sent), every other bit
// sure at |LLR| 8, so the errors are the least reliable symbols.
struct SoftCase {
    std::vector<double> llr;
    std::vector<uint8_t> sent;  // the messages
    std::vector<double> distance;  // of each codeword sent from the hard decisions
};

SoftCase weak_errors(int n, int k, const Field& F, std::size_t errors, std::size_t count,
                     unsigned seed) {
    std::mt19937 rng(seed);
    const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    const auto m = static_cast<std::size_t>(F.m);
    const SystematicEncoder encoder(n, k, F);
    SoftCase s{std::vector<double>(count * un * m), std::vector<uint8_t>(count * uk),
               std::vector<double>(count, 0.0)};
    std::vector<uint8_t> c(un);
    std::vector<std::size_t> order(un);
    std::iota(order.begin(), order.end(), 0);
    for (std::size_t w = 0; w < count; ++w) {
        for (std::size_t i = 0; i < uk; ++i) s.sent[w * uk + i] = static_cast<uint8_t>(rng() % F.size);
        encoder.encode(s.sent.data() + w * uk, c.data());
        double* word = s.llr.data() + w * un * m;
        for (std::size_t p = 0; p < un; ++p)
            for (std::size_t b = 0; b < m; ++b) word[p * m + b] = ((c[p] >> b) & 1) != 0 ? -8 : 8;
        std::shuffle(order.begin(), order.end(), rng);
        for (std::size_t e = 0; e < errors; ++e) {
            const std::size_t b = rng() % m;
            word[order[e] * m + b] *= -0.0125 * static_cast<double>(e + 1);
            s.distance[w] += 0.1 * static_cast<double>(e + 1);
        }
    }
    return s;
}

}  // namespace

// (prim, n, k, η): errors past the classical radius, each on one of the η least reliable
// symbols, which only the Chase decoder's test words reach.
class ChaseDecode : public testing::TestWithParam<std::tuple<int, int, int, int>> {};

TEST_P(ChaseDecode, FindsTheCodewordSentAmongTheLeastReliableSymbols) {
    const auto [prim, n, k, eta] = GetParam();
    const Field& F = field_for(prim);
    const std::size_t count = 24, errors = static_cast<std::size_t>((n - k) / 2 + eta / 2);
    const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    const SoftCase s = weak_errors(n, k, F, errors, count, static_cast<unsigned>(prim + n));
    const SoftWords soft{s.llr.data(), static_cast<std::size_t>(F.m), nullptr, false};
    // Every word once in reverse order, then the first again: rows pick words anywhere.
    std::vector<int64_t> rows(count + 1);
    for (std::size_t i = 0; i < count; ++i) rows[i] = static_cast<int64_t>(count - 1 - i);
    rows[count] = 0;
    for (const unsigned threads : {1u, 2u}) {
        std::vector<uint8_t> msg(rows.size() * uk), ok(rows.size());
        std::vector<double> dist(rows.size());
        BatchOptions options;
        options.threads = threads;
        ASSERT_TRUE(chase_decode_batch(n, k, soft, rows.data(), rows.size(), eta, msg.data(),
                                       ok.data(), dist.data(), options, F));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto w = static_cast<std::size_t>(rows[i]);
            ASSERT_EQ(ok[i], 1) << "word " << w << ", " << threads << " threads";
            EXPECT_TRUE(std::equal(msg.begin() + static_cast<std::ptrdiff_t>(i * uk),
                                   msg.begin() + static_cast<std::ptrdiff_t>((i + 1) * uk),
                                   s.sent.begin() + static_cast<std::ptrdiff_t>(w * uk)))
                << "word " << w;
            EXPECT_NEAR(dist[i], s.distance[w], 1e-12) << "word " << w;
        }
    }
    // Past the classical radius: no test word but those with the errors' bits undone decodes.
    std::vector<uint8_t> hard(un), classical(uk);
    for (std::size_t p = 0; p < un; ++p) {
        hard[p] = 0;
        for (std::size_t b = 0; b < static_cast<std::size_t>(F.m); ++b)
            hard[p] |= static_cast<uint8_t>((s.llr[p * static_cast<std::size_t>(F.m) + b] < 0) << b);
    }
    EXPECT_FALSE(decode_errata(n, k, hard.data(), nullptr, classical.data(), F));
}

INSTANTIATE_TEST_SUITE_P(Codes, ChaseDecode,
                         testing::Values(std::make_tuple(0x11d, 255, 239, 4),
                                         std::make_tuple(0x11d, 255, 223, 6),
                                         std::make_tuple(0x43, 63, 39, 5),
                                         std::make_tuple(0x13, 15, 7, 3),
                                         std::make_tuple(0xb, 7, 3, 2)));
