// The thread pool and the batch functions behind rsl.ReedSolomon.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "batch/batch.hpp"
#include "common/interrupt.hpp"
#include "gf/field.hpp"
#include "per_isa.hpp"
#include "decoder/decoder.hpp"
#include "decoder/params.hpp"
#include "poly/encode.hpp"
#include "poly/errata.hpp"

using namespace rsl;

namespace {

BatchOptions with_threads(unsigned threads) {
    BatchOptions o;
    o.threads = threads;
    return o;
}

std::vector<uint8_t> noisy_words(int n, int k, std::size_t count, int errors, unsigned seed) {
    std::mt19937 rng(seed);
    uint8_t g[256];
    rs_generator(n, k, g);
    const auto un = static_cast<std::size_t>(n);
    std::vector<uint8_t> words(count * un), msg(static_cast<std::size_t>(k));
    for (std::size_t i = 0; i < count; ++i) {
        for (auto& m : msg) m = static_cast<uint8_t>(rng());
        uint8_t* w = words.data() + i * static_cast<std::size_t>(n);
        rs_encode(n, k, g, msg.data(), w);
        for (int e = 0; e < errors; ++e)
            w[rng() % static_cast<unsigned>(n)] ^= static_cast<uint8_t>(rng());
    }
    return words;
}

}  // namespace

class RunBatch : public testing::TestWithParam<std::tuple<unsigned, std::size_t, std::size_t>> {};

TEST_P(RunBatch, VisitsEveryItemOnce) {
    const auto [threads, count, chunk] = GetParam();
    std::vector<std::atomic<int>> seen(count);
    EXPECT_TRUE(run_batch(count, chunk, with_threads(threads), [&](std::size_t b, std::size_t e) {
        ASSERT_LT(b, e);
        for (std::size_t i = b; i < e; ++i) ++seen[i];
    }));
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i], 1) << i;
}

INSTANTIATE_TEST_SUITE_P(Shapes, RunBatch,
                         testing::Values(std::make_tuple(1u, 0u, 1u), std::make_tuple(0u, 5u, 1u),
                                         std::make_tuple(2u, 1u, 64u),
                                         std::make_tuple(3u, 1000u, 7u),
                                         std::make_tuple(8u, 10u, 1u),
                                         std::make_tuple(4u, 4096u, 64u)));

TEST(RunBatchControl, TheFirstExceptionStopsTheBatchAndIsRethrown) {
    std::atomic<int> ran{0};
    EXPECT_THROW(run_batch(1000, 1, with_threads(3),
                           [&](std::size_t b, std::size_t) {
                               ++ran;
                               if (b == 10) throw std::runtime_error("word 10");
                               // Work that takes time, so the other threads cannot finish the
                               // whole batch before the exception reaches them.
                               std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 1000);
}

TEST(RunBatchControl, PollStopsHandingOutChunks) {
    std::atomic<int> ran{0};
    int polls = 0;
    BatchOptions o = with_threads(2);
    o.poll_interval_ms = 0;
    o.poll = [&] { return ++polls == 3; };
    // Items that take time, so the helper cannot run through the whole batch while the caller
    // waits for a core to make its three polls.
    EXPECT_FALSE(run_batch(100000, 1, o, [&](std::size_t, std::size_t) {
        ++ran;
        std::this_thread::sleep_for(std::chrono::microseconds(10));
    }));
    EXPECT_EQ(polls, 3);
    EXPECT_LT(ran.load(), 100000);
}

// A word that never ends on its own stops at its next check_interrupt once poll says stop, on
// the calling thread and on the helpers alike: a batch of such words ends, cancelled.
TEST(RunBatchControl, PollStopsAWordInsideIt) {
    std::atomic<int> started{0};
    int polls = 0;
    BatchOptions o = with_threads(2);
    o.poll_interval_ms = 0;
    o.poll = [&] { return started.load() == 2 && ++polls == 2; };
    EXPECT_FALSE(run_batch(2, 1, o, [&](std::size_t, std::size_t) {
        ++started;
        for (;;) {
            check_interrupt();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }));
    EXPECT_EQ(polls, 2);
}

// A failure on one thread stops the others' words at their next check, and is what the caller
// hears.
TEST(RunBatchControl, AFailureStopsTheOtherWordsInsideThem) {
    EXPECT_THROW(run_batch(2, 1, with_threads(2),
                           [&](std::size_t b, std::size_t) {
                               if (b == 1) throw std::runtime_error("word 1");
                               for (;;) {
                                   check_interrupt();
                                   std::this_thread::sleep_for(std::chrono::microseconds(50));
                               }
                           }),
                 std::runtime_error);
}

TEST(ClassicalBatch, SameResultsOnAnyNumberOfThreads) {
    const int n = 255, k = 223;
    const std::size_t count = 3000;
    const auto words = noisy_words(n, k, count, 17, 5);  // some within the radius, some beyond
    std::vector<uint8_t> m1(count * k), d1(count), m4(count * k), d4(count);
    ASSERT_TRUE(decode_classical_batch(n, k, words.data(), nullptr, count, m1.data(), d1.data(),
                                       with_threads(1)));
    ASSERT_TRUE(decode_classical_batch(n, k, words.data(), nullptr, count, m4.data(), d4.data(),
                                       with_threads(4)));
    EXPECT_EQ(m1, m4);
    EXPECT_EQ(d1, d4);
    std::vector<uint8_t> one(k);
    for (std::size_t i = 0; i < count; i += 97) {
        EXPECT_EQ(decode_errata(n, k, words.data() + i * n, nullptr, one.data()), d1[i] != 0);
        EXPECT_TRUE(std::equal(one.begin(), one.end(), m1.begin() + static_cast<long>(i * k)));
    }
}

// Every word as wu_decode gives it, and no trace file from any thread.
TEST(ListBatch, EqualsWuDecodeWordByWordWithoutATrace) {
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / "rsl_list_batch_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    const int n = 31, k = 11;
    const std::size_t count = 40;
    const auto words = noisy_words(n, k, count, 12, 6);
    std::vector<std::vector<Poly>> results;
    ASSERT_TRUE(list_decode_batch(n, k, words.data(), count, -1, results, with_threads(3)));
    EXPECT_FALSE(fs::exists(dir / "debug.txt"));
    for (std::size_t i = 0; i < count; ++i) {
        const Poly received(words.begin() + static_cast<long>(i * n),
                            words.begin() + static_cast<long>((i + 1) * n));
        const TraceOff quiet;
        EXPECT_EQ(results[i], wu_decode(n, k, received, -1)) << i;
    }
    fs::current_path(before);
    fs::remove_all(dir);
}

TEST(CodeInfo, ListDecodableAndRadius) {
    EXPECT_FALSE(list_decodable(255, 223));
    EXPECT_FALSE(list_decodable(15, 7));
    EXPECT_TRUE(list_decodable(31, 11));
    EXPECT_TRUE(list_decodable(71, 30));
    // Parameters whose monomial list would be ~10^9 pairs: counted, not built, and refused.
    EXPECT_FALSE(list_decodable(255, 1));
    EXPECT_FALSE(list_decodable(255, 2));
    EXPECT_EQ(list_radius(31, 11), wu_params(31, 11, 0, 0).t);
}

// A caller's convention applied on the way in and out: the same as translating each word by
// hand around the plain batch. Blocks of 3 codewords cross the groups of 64 words the
// translation works in; a shuffle per position stands for any table.
class TranslatedBatch : public ::testing::TestWithParam<bool> {};

TEST_P(TranslatedBatch, IsThePlainBatchOnWordsTranslatedByHand) {
    const int n = 31, k = 21;
    const std::size_t un = n, uk = k, I = 3, blocks = 70, count = blocks * I;
    const bool reverse = GetParam();
    std::mt19937 rng(reverse ? 9 : 4);
    std::vector<uint8_t> in(un * 256), out(un * 256);
    for (std::size_t i = 0; i < un; ++i) {
        uint8_t* row = in.data() + i * 256;
        for (int s = 0; s < 256; ++s) row[s] = static_cast<uint8_t>(s);
        std::shuffle(row, row + 256, rng);
        for (int s = 0; s < 256; ++s) out[i * 256 + row[s]] = static_cast<uint8_t>(s);
    }
    const SymbolMap map{in.data(), out.data(), reverse, I};
    // Where the caller keeps native position i of codeword c of a block, of a width-symbol row.
    auto at = [&](std::size_t c, std::size_t i, std::size_t width) {
        return (reverse ? width - 1 - i : i) * I + c;
    };

    std::vector<uint8_t> msgs(blocks * I * uk);
    for (auto& m : msgs) m = static_cast<uint8_t>(rng());
    std::vector<uint8_t> coded(blocks * I * un);
    ASSERT_TRUE(encode_batch(n, k, msgs.data(), count, coded.data(), with_threads(2),
                             default_field(), map));
    std::vector<uint8_t> words = coded, erased(words.size());
    for (std::size_t b = 0; b < blocks; ++b)  // 0 to 7 errata a codeword, some of them erased
        for (std::size_t e = 0; e < b % 8; ++e) {
            const std::size_t p = b * I * un + rng() % (I * un);
            words[p] ^= static_cast<uint8_t>(1 + rng() % 255);
            erased[p] = e % 2;
        }
    std::vector<uint8_t> got(blocks * I * uk), ok(count), got1(got.size()), ok1(count);
    ASSERT_TRUE(decode_classical_batch(n, k, words.data(), erased.data(), count, got.data(),
                                       ok.data(), with_threads(2), default_field(), map));
    ASSERT_TRUE(decode_classical_batch(n, k, words.data(), erased.data(), count, got1.data(),
                                       ok1.data(), with_threads(1), default_field(), map));
    EXPECT_EQ(got, got1);
    EXPECT_EQ(ok, ok1);

    std::vector<uint8_t> msg(uk), word(un), flags(un), cw(un), dec(uk);
    for (std::size_t w = 0; w < count; ++w) {
        const std::size_t b = w / I, c = w % I;
        const uint8_t* M = msgs.data() + b * I * uk;
        for (std::size_t t = 0; t < uk; ++t) msg[t] = in[(un - uk + t) * 256 + M[at(c, t, uk)]];
        encode_batch(n, k, msg.data(), 1, cw.data(), with_threads(1));
        const uint8_t* C = coded.data() + b * I * un;
        for (std::size_t i = 0; i < un; ++i)
            ASSERT_EQ(C[at(c, i, un)], out[i * 256 + cw[i]]) << "word " << w << " position " << i;

        const uint8_t* W = words.data() + b * I * un;
        for (std::size_t i = 0; i < un; ++i) {
            word[i] = in[i * 256 + W[at(c, i, un)]];
            flags[i] = erased[b * I * un + at(c, i, un)];
        }
        const bool decoded = decode_errata(n, k, word.data(), flags.data(), dec.data());
        EXPECT_EQ(ok[w], decoded) << "word " << w;
        if (b % 8 < 7) {
            EXPECT_TRUE(decoded) << "word " << w;  // 2·errors + erasures <= 9
        }
        const uint8_t* G = got.data() + b * I * uk;
        for (std::size_t t = 0; t < uk; ++t)
            ASSERT_EQ(G[at(c, t, uk)], out[(un - uk + t) * 256 + dec[t]]) << "word " << w;
        if (decoded) {
            for (std::size_t t = 0; t < uk; ++t) ASSERT_EQ(G[t * I + c], M[t * I + c]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, TranslatedBatch, ::testing::Values(false, true));

namespace {

// A convention with one table each way and a first root α^fcr, against its reference form: a
// table per position with position i scaled by α^(fcr·i), fcr 0 natively.
struct SharedCase {
    uint32_t prim;
    int n, k;
    uint32_t fcr;
    std::size_t interleave;
    bool reverse, linear;
};

// Each way and each of its tables: the shared map (no table when plain) and the reference.
struct Maps {
    std::vector<uint8_t> in, out, in_ref, out_ref;
    SymbolMap shared, reference;
};

Maps maps_of(const SharedCase& c, const Field& F, std::mt19937& rng) {
    const std::size_t q = F.size, un = static_cast<std::size_t>(c.n);
    Maps m;
    m.in.resize(q), m.out.resize(q);
    for (std::size_t s = 0; s < q; ++s) m.in[s] = static_cast<uint8_t>(s);
    if (c.linear) {  // squaring: a linear bijection of the field
        for (std::size_t s = 0; s < q; ++s) m.in[s] = F.mul(uint8_t(s), uint8_t(s));
    } else {
        std::shuffle(m.in.begin(), m.in.end(), rng);
    }
    for (std::size_t s = 0; s < q; ++s) m.out[m.in[s]] = static_cast<uint8_t>(s);
    m.in_ref.resize(un * q), m.out_ref.resize(un * q);
    for (std::size_t i = 0; i < un; ++i) {
        const auto e = static_cast<uint32_t>(c.fcr * i % F.q1);
        for (std::size_t s = 0; s < q; ++s) {
            m.in_ref[i * q + s] = F.mul(m.in[s], F.pow[e]);
            m.out_ref[i * q + s] = m.out[F.mul(uint8_t(s), F.pow[(F.q1 - e) % F.q1])];
        }
    }
    m.shared = {m.in.data(), m.out.data(), c.reverse, c.interleave, true, c.fcr};
    m.reference = {m.in_ref.data(), m.out_ref.data(), c.reverse, c.interleave, false, 0};
    return m;
}

}  // namespace

// Codewords, decodings and failures byte for byte the reference's, under every instruction set
// (the linear tables take the vector maps, the others the lookup), blocks crossing the chunks.
TEST_P(PerIsa, SharedMapBatchIsThePerPositionReferenceByteForByte) {
    const SharedCase cases[] = {
        {0x11d, 255, 223, 112, 1, true, true},  {0x11d, 255, 223, 250, 1, false, false},
        {0x11d, 31, 21, 1, 3, true, false},     {0x13, 15, 7, 13, 3, false, true},
        {0x13, 15, 7, 3, 1, true, false},       {0x43, 63, 31, 40, 3, true, true},
    };
    for (const SharedCase& c : cases) {
        const Field& F = field_for(c.prim);
        std::mt19937 rng(c.prim + c.fcr);
        const Maps m = maps_of(c, F, rng);
        const std::size_t un = c.n, uk = c.k, count = 70 * c.interleave;
        std::vector<uint8_t> msgs(count * uk);
        for (auto& s : msgs) s = static_cast<uint8_t>(rng() % F.size);
        std::vector<uint8_t> coded(count * un), coded_ref(coded.size());
        ASSERT_TRUE(encode_batch(c.n, c.k, msgs.data(), count, coded.data(), with_threads(2), F,
                                 m.shared));
        ASSERT_TRUE(encode_batch(c.n, c.k, msgs.data(), count, coded_ref.data(), with_threads(1),
                                 F, m.reference));
        ASSERT_EQ(coded, coded_ref) << c.prim << " fcr " << c.fcr;
        // 0 to n − k errata a codeword, every other one erased: decodings and failures.
        std::vector<uint8_t> words = coded, erased(words.size(), 0);
        for (std::size_t w = 0; w < count; ++w)
            for (std::size_t e = 0; e < w % (un - uk + 1); ++e) {
                const std::size_t p = w * un + rng() % un;
                words[p] ^= static_cast<uint8_t>(1 + rng() % (F.size - 1));
                erased[p] = e % 2;
            }
        for (const uint8_t* flags : {static_cast<const uint8_t*>(nullptr),
                                     static_cast<const uint8_t*>(erased.data())}) {
            std::vector<uint8_t> got(count * uk), ok(count), want(got.size()), ok_ref(count);
            ASSERT_TRUE(decode_classical_batch(c.n, c.k, words.data(), flags, count, got.data(),
                                               ok.data(), with_threads(2), F, m.shared));
            ASSERT_TRUE(decode_classical_batch(c.n, c.k, words.data(), flags, count, want.data(),
                                               ok_ref.data(), with_threads(1), F, m.reference));
            EXPECT_EQ(ok, ok_ref) << c.prim << " fcr " << c.fcr;
            EXPECT_EQ(got, want) << c.prim << " fcr " << c.fcr;
            EXPECT_GT(std::count(ok.begin(), ok.end(), 1), 0);
            EXPECT_GT(std::count(ok.begin(), ok.end(), 0), 0);
        }
    }
}
