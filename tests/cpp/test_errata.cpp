// Errors-and-erasures decoding on bytes and the systematic encoder beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gf/gf.hpp"
#include "per_isa.hpp"
#include "poly/classical.hpp"
#include "poly/encode.hpp"
#include "poly/errata.hpp"

using namespace rsl;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(int n, int k, const Bytes& msg) {
    uint8_t g[256];
    rs_generator(n, k, g);
    Bytes cw(static_cast<std::size_t>(n));
    rs_encode(n, k, g, msg.data(), cw.data());
    return cw;
}

Bytes random_bytes(std::mt19937& rng, int len) {
    Bytes b(static_cast<std::size_t>(len));
    for (auto& x : b) x = static_cast<uint8_t>(rng() & 0xff);
    return b;
}

// e errors (non-zero changes) and f erasures (any value, possibly unchanged) at distinct
// random positions.
void corrupt(std::mt19937& rng, int n, int e, int f, Bytes& word, Bytes& erased) {
    std::vector<int> pos(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) pos[static_cast<std::size_t>(i)] = i;
    std::shuffle(pos.begin(), pos.end(), rng);
    erased.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < e + f; ++i) {
        const auto p = static_cast<std::size_t>(pos[static_cast<std::size_t>(i)]);
        if (i < e) word[p] ^= static_cast<uint8_t>(1 + rng() % 255);
        else word[p] = static_cast<uint8_t>(rng() & 0xff), erased[p] = 1;
    }
}

struct Code { int n, k; };
const Code codes[] = {{2, 1},   {7, 3},   {15, 7},    {31, 11},
                      {71, 30}, {200, 1}, {255, 223}, {255, 254}};

}  // namespace

TEST(RsEncode, CodewordsHaveZeroSyndromes) {
    std::mt19937 rng(1);
    for (const auto [n, k] : codes) {
        const Bytes cw = encode(n, k, random_bytes(rng, k));
        const Poly S = rs_syndromes(n, k, Poly(cw.begin(), cw.end()));
        EXPECT_TRUE(poly_all_zero(S)) << n << "," << k;
    }
}

TEST(RsEncode, SevenThreeExample) {
    // The example of rsl.encode's documentation.
    EXPECT_EQ(encode(7, 3, {1, 2, 3}), (Bytes{161, 29, 145, 45, 1, 2, 3}));
}

TEST(SystematicEncoder, GivesTheShiftRegistersCodewords) {
    std::mt19937 rng(3);
    for (const auto [n, k] : codes) {
        const SystematicEncoder encoder(n, k);
        for (int i = 0; i < 50; ++i) {
            const Bytes msg = random_bytes(rng, k);
            Bytes cw(static_cast<std::size_t>(n));
            encoder.encode(msg.data(), cw.data());
            ASSERT_EQ(cw, encode(n, k, msg)) << n << "," << k;
        }
    }
}

// Any 2e + f ≤ n − k decodes to the sent message, under every instruction set and in the
// reference.
TEST_P(PerIsa, DecodeErrataCorrectsWithinTheDistance) {
    std::mt19937 rng(2);
    for (const auto [n, k] : codes) {
        const int nk = n - k;
        for (int trial = 0; trial < 40; ++trial) {
            const Bytes msg = random_bytes(rng, k);
            Bytes word = encode(n, k, msg), erased;
            const int f = static_cast<int>(rng() % static_cast<unsigned>(nk + 1));
            const int e = static_cast<int>(rng() % static_cast<unsigned>((nk - f) / 2 + 1));
            corrupt(rng, n, e, f, word, erased);
            Bytes out(static_cast<std::size_t>(k)), ref(out.size());
            ASSERT_TRUE(decode_errata(n, k, word.data(), erased.data(), out.data()))
                << "n=" << n << " k=" << k << " e=" << e << " f=" << f;
            EXPECT_EQ(out, msg);
            ASSERT_TRUE(decode_errata_reference(n, k, word.data(), erased.data(), ref.data()));
            EXPECT_EQ(ref, msg);
        }
    }
}

// Beyond the distance: either a codeword within it (2e' + f ≤ n − k from the received word,
// erased places not counted), or false with the received message part; fast and reference
// agree byte for byte.
TEST(DecodeErrata, BeyondTheDistanceDecodesOnlyToNearbyCodewords) {
    std::mt19937 rng(3);
    int decoded = 0, refused = 0;
    for (const auto [n, k] : {Code{7, 3}, Code{15, 7}, Code{31, 11}, Code{255, 223}}) {
        const int nk = n - k;
        for (int trial = 0; trial < 2000; ++trial) {
            Bytes word = encode(n, k, random_bytes(rng, k)), erased;
            const int f = static_cast<int>(rng() % static_cast<unsigned>(nk + 2));
            const int e = std::min(n - f, (nk - f) / 2 + 1 + static_cast<int>(rng() % 3));
            corrupt(rng, n, std::max(e, 0), std::min(f, n), word, erased);
            Bytes out(static_cast<std::size_t>(k)), ref(out.size());
            const bool ok = decode_errata(n, k, word.data(), erased.data(), out.data());
            ASSERT_EQ(ok, decode_errata_reference(n, k, word.data(), erased.data(), ref.data()));
            ASSERT_EQ(out, ref);
            if (!ok) {
                ++refused;
                EXPECT_TRUE(std::equal(out.begin(), out.end(), word.begin() + nk));
                continue;
            }
            ++decoded;
            const Bytes cw = encode(n, k, out);
            int errors = 0, erasures = 0;
            for (std::size_t p = 0; p < cw.size(); ++p) {
                erasures += erased[p];
                errors += !erased[p] && cw[p] != word[p];
            }
            EXPECT_LE(2 * errors + erasures, nk) << n << "," << k;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(decoded, 0);  // the small codes miscorrect now and then
}

TEST(DecodeErrata, NoErasuresPointerAndCodewords) {
    std::mt19937 rng(4);
    const Bytes msg = random_bytes(rng, 223);
    Bytes word = encode(255, 223, msg), out(223);
    EXPECT_TRUE(decode_errata(255, 223, word.data(), nullptr, out.data()));
    EXPECT_EQ(out, msg);
    for (int i = 0; i < 16; ++i) word[static_cast<std::size_t>(i * 15)] ^= 0x5a;
    EXPECT_TRUE(decode_errata(255, 223, word.data(), nullptr, out.data()));
    EXPECT_EQ(out, msg);
    word[250] ^= 1;  // a 17th error
    EXPECT_FALSE(decode_errata(255, 223, word.data(), nullptr, out.data()));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), word.begin() + 32));
}

// More erasures than check symbols leave every word ambiguous, a codeword included: nothing
// decodes, in the fast version and the reference alike. n − k erasures still decode.
TEST_P(PerIsa, DecodeErrataRefusesMoreErasuresThanCheckSymbols) {
    std::mt19937 rng(5);
    for (const auto [n, k] : codes) {
        const int nk = n - k;
        const Bytes msg = random_bytes(rng, k);
        const Bytes cw = encode(n, k, msg);
        for (const int f : {nk, nk + 1, n}) {
            if (f > n) continue;
            Bytes erased(static_cast<std::size_t>(n), 0);
            std::fill(erased.begin(), erased.begin() + f, 1);
            Bytes out(static_cast<std::size_t>(k)), ref(out.size());
            const bool ok = decode_errata(n, k, cw.data(), erased.data(), out.data());
            EXPECT_EQ(ok, f <= nk) << n << "," << k << " f=" << f;
            EXPECT_EQ(out, msg);  // the codeword's message, decoded or kept
            EXPECT_EQ(decode_errata_reference(n, k, cw.data(), erased.data(), ref.data()), ok);
            EXPECT_EQ(ref, msg);
        }
    }
}

namespace {

// Codes whose generator has the roots α^(fcr+j), in fields of every size; the last of each
// field has fcr + n − k past q1 + 1, where the syndromes' run of points wraps round to α^1.
struct FcrCode {
    uint32_t prim;
    int n, k;
    uint32_t fcr;
};
const FcrCode fcr_codes[] = {{0x11d, 255, 223, 1},  {0x11d, 255, 223, 112}, {0x11d, 40, 20, 250},
                             {0x187, 255, 239, 120}, {0x13, 15, 7, 3},       {0x13, 15, 7, 13},
                             {0x43, 63, 31, 40},     {0xb, 7, 3, 6}};

// Position i scaled by α^(s·i): with s = fcr the roots α^(fcr+j) become α^j, the same errors at
// the same positions (the reference form of a first root; batch.hpp).
Bytes scaled(const Bytes& w, int first, uint32_t s, const Field& F) {
    Bytes out(w.size());
    for (std::size_t i = 0; i < w.size(); ++i)
        out[i] = F.mul(w[i], F.pow[s * (static_cast<uint32_t>(first) + i) % F.q1]);
    return out;
}

}  // namespace

// Encoding and decoding with a first root α^fcr are those of fcr 0 on scaled words: within the
// distance, beyond it (decoded or refused alike, the failures keeping the received message),
// with erasures; the reference agrees byte for byte.
TEST_P(PerIsa, DecodeErrataWithAFirstRootIsTheDecodingOfScaledWords) {
    std::mt19937 rng(6);
    for (const auto [prim, n, k, fcr] : fcr_codes) {
        const Field& F = field_for(prim);
        const int nk = n - k;
        const uint32_t unscale = F.q1 - fcr;
        const SystematicEncoder encoder(n, k, F, fcr), plain(n, k, F);
        int decoded = 0;
        for (int trial = 0; trial < 60; ++trial) {
            Bytes msg = random_bytes(rng, k);
            for (auto& s : msg) s &= static_cast<uint8_t>(F.size - 1);
            Bytes word(static_cast<std::size_t>(n)), want(word.size()), erased;
            encoder.encode(msg.data(), word.data());
            plain.encode(scaled(msg, nk, fcr, F).data(), want.data());
            ASSERT_EQ(scaled(word, 0, fcr, F), want) << prim << " fcr " << fcr;

            const int f = static_cast<int>(rng() % static_cast<unsigned>(nk + 1));
            const int e = std::min(n - f, (nk - f) / 2 + static_cast<int>(rng() % 3));
            corrupt(rng, n, e, f, word, erased);
            for (auto& s : word) s &= static_cast<uint8_t>(F.size - 1);
            Bytes out(static_cast<std::size_t>(k)), ref(out.size()), via(out.size());
            const bool ok = decode_errata(n, k, word.data(), erased.data(), out.data(), F, fcr);
            const Bytes s = scaled(word, 0, fcr, F);
            ASSERT_EQ(decode_errata(n, k, s.data(), erased.data(), via.data(), F), ok)
                << prim << " fcr " << fcr << " e=" << e << " f=" << f;
            EXPECT_EQ(out, scaled(via, nk, unscale, F)) << prim << " fcr " << fcr;
            EXPECT_EQ(decode_errata_reference(n, k, word.data(), erased.data(), ref.data(), F, fcr),
                      ok);
            EXPECT_EQ(ref, out);
            if (2 * e + f <= nk) {
                EXPECT_TRUE(ok && out == msg) << prim << " fcr " << fcr;
            }
            decoded += ok;
        }
        EXPECT_GT(decoded, 0);
    }
}

// Syndromes taken at the code's own roots α^(fcr+j) decode as decode_errata decodes the word:
// the first root is the caller's to give, not assumed to be α^0.
TEST(DecodeErrorsFromSyndromes, TakesTheFirstRoot) {
    std::mt19937 rng(8);
    for (const auto [prim, n, k, fcr] : fcr_codes) {
        const Field& F = field_for(prim);
        const int nk = n - k;
        const SystematicEncoder encoder(n, k, F, fcr);
        for (int trial = 0; trial < 20; ++trial) {
            Bytes msg = random_bytes(rng, k);
            for (auto& s : msg) s &= static_cast<uint8_t>(F.size - 1);
            Bytes word(static_cast<std::size_t>(n)), erased;
            encoder.encode(msg.data(), word.data());
            corrupt(rng, n, nk / 2 + static_cast<int>(rng() % 2), 0, word, erased);
            for (auto& s : word) s &= static_cast<uint8_t>(F.size - 1);
            uint8_t S[256];  // S_j = Σ_i word_i·α^((fcr + j)·i), by Horner
            for (int j = 0; j < nk; ++j) {
                const uint8_t x = F.pow[(fcr + static_cast<uint32_t>(j)) % F.q1];
                uint8_t acc = 0;
                for (int i = n - 1; i >= 0; --i)
                    acc = static_cast<uint8_t>(F.mul(acc, x) ^ word[static_cast<std::size_t>(i)]);
                S[j] = acc;
            }
            Bytes want(static_cast<std::size_t>(k));
            const bool ok = decode_errata(n, k, word.data(), nullptr, want.data(), F, fcr);
            Bytes got(word.begin() + nk, word.end());
            EXPECT_EQ(decode_errors_from_syndromes(n, k, S, got.data(), F, fcr), ok)
                << prim << " fcr " << fcr;
            EXPECT_EQ(got, want) << prim << " fcr " << fcr;
        }
    }
}
