// Codes over every field GF(2^m) = GF(2)[x]/prim, 3 <= m <= 8: the tables against carry-less
// multiplication, and encoding and errors-and-erasures decoding per instruction set.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "batch/batch.hpp"
#include "batch/chase.hpp"
#include "common/cpu.hpp"
#include "gf/alpha_powers.hpp"
#include "gf/field.hpp"
#include "gf/fold.hpp"
#include "gf/row_dot.hpp"
#include "gf/row_axpy.hpp"
#include "poly/classical.hpp"
#include "poly/encode.hpp"
#include "poly/poly.hpp"
#include "roots/roots.hpp"
#include "poly/errata.hpp"

using namespace rsl;

namespace {

// One primitive polynomial of each degree, and a second one of degree 8.
constexpr int prims[] = {0xb, 0x13, 0x25, 0x43, 0x89, 0x187, 0x11d};

// a·b mod prim by shift and add, with no table.
unsigned clmul(unsigned a, unsigned b, unsigned prim) {
    const int m = std::bit_width(prim) - 1;
    unsigned r = 0;
    for (; b != 0; b >>= 1) {
        if (b & 1) r ^= a;
        a <<= 1;
        if (a >> m & 1) a ^= prim;
    }
    return r;
}

unsigned clpow(unsigned a, unsigned e, unsigned prim) {
    unsigned r = 1;
    while (e-- > 0) r = clmul(r, a, prim);
    return r;
}

// c(α^i) with α = 2, by Horner's rule in carry-less arithmetic.
unsigned eval_slow(const std::vector<uint8_t>& c, unsigned x, unsigned prim) {
    unsigned acc = 0;
    for (std::size_t j = c.size(); j-- > 0;) acc = clmul(acc, x, prim) ^ c[j];
    return acc;
}

// GF2P8AFFINEQB with the matrix M on one byte: bit i of the result is the parity of
// (byte 7 − i of M) AND b.
uint8_t affine(uint64_t M, uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r |= uint8_t((std::popcount(unsigned(M >> (8 * (7 - i)) & 0xff) & b) & 1) << i);
    return r;
}

std::vector<uint8_t> random_symbols(std::mt19937& rng, std::size_t len, const Field& F) {
    std::vector<uint8_t> v(len);
    for (auto& x : v) x = static_cast<uint8_t>(rng() % F.size);
    return v;
}

}  // namespace

class FieldTables : public testing::TestWithParam<int> {};

TEST_P(FieldTables, AreTheCarryLessProducts) {
    const unsigned prim = static_cast<unsigned>(GetParam());
    const Field& F = field_for(prim);
    ASSERT_EQ(F.prim, prim);
    ASSERT_EQ(F.size, 1u << F.m);
    ASSERT_EQ(F.q1, F.size - 1);
    for (unsigned a = 0; a < F.size; ++a) {
        for (unsigned b = 0; b < F.size; ++b) {
            const unsigned want = clmul(a, b, prim);
            ASSERT_EQ(F.mul(uint8_t(a), uint8_t(b)), want) << a << "·" << b;
            ASSERT_EQ(F.tables->mul[a][b], want) << a << "·" << b;
            ASSERT_EQ(F.tables->lo[a][b & 15] ^ F.tables->hi[a][b >> 4], want) << a << "·" << b;
            ASSERT_EQ(affine(F.tables->affine[a], uint8_t(b)), want) << a << "·" << b;
            if (b != 0) {
                ASSERT_EQ(clmul(F.div(uint8_t(a), uint8_t(b)), b, prim), a);
            }
        }
        if (a != 0) {
            ASSERT_EQ(clmul(F.inv(uint8_t(a)), a, prim), 1u) << a;
        }
    }
    // α = 2 runs through every non-zero element once per period.
    for (unsigned i = 0; i < 512; ++i) ASSERT_EQ(F.exp[i], clpow(2, i % F.q1, prim)) << i;
    for (unsigned i = 0; i < 256; ++i) {
        ASSERT_EQ(F.pow[i], clpow(2, i % F.q1, prim)) << i;
        ASSERT_EQ(clmul(F.inv_pow[i], F.pow[i], prim), 1u) << i;
    }
    for (unsigned a = 1; a < F.size; ++a) ASSERT_EQ(F.exp[F.log[a]], a);
}

TEST_P(FieldTables, AreBuiltOnce) {
    const Field& F = field_for(GetParam());
    EXPECT_EQ(&field_for(GetParam()), &F);
    if (GetParam() == 0x11d) {
        EXPECT_EQ(&F, &default_field());
    }
}

// Products, division with remainder, gcd and evaluation in F, against shift-and-add products.
TEST_P(FieldTables, PolynomialArithmetic) {
    const Field& F = field_for(GetParam());
    std::mt19937 rng(F.prim * 13);
    auto random_poly = [&](std::size_t len) {
        Poly p(len);
        for (auto& c : p) c = int32_t(rng() % F.size);
        p.back() = int32_t(1 + rng() % F.q1);
        return p;
    };
    auto product = [&](const Poly& a, const Poly& b) {
        Poly r(a.size() + b.size() - 1, 0);
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t j = 0; j < b.size(); ++j)
                r[i + j] ^= int32_t(clmul(unsigned(a[i]), unsigned(b[j]), F.prim));
        return poly_trim(r);
    };
    for (const auto& [la, lb] : {std::pair{1, 1}, {5, 3}, {3, 5}, {40, 17}, {300, 2}}) {
        const Poly a = random_poly(std::size_t(la)), b = random_poly(std::size_t(lb));
        const Poly ab = poly_mul(a, b, F);
        ASSERT_EQ(ab, product(a, b)) << la << "·" << lb;
        EXPECT_EQ(poly_mul_trunc(a, b, 4, F), poly_trunc(ab, 4));
        const auto [q, r] = poly_divmod(a, b, F);
        EXPECT_LT(poly_deg(r), poly_deg(b));
        EXPECT_EQ(poly_add(poly_mul(q, b, F), r), a) << la << " / " << lb;
        // gcd(a·c, b·c) is c up to a unit for coprime a, b; the gcd is monic.
        const Poly c = random_poly(4);
        const Poly g = poly_gcd(poly_mul(a, c, F), poly_mul(b, c, F), F);
        EXPECT_EQ(g.back(), 1);
        EXPECT_TRUE(poly_is_zero(poly_divmod(poly_mul(a, c, F), g, F).second));
        EXPECT_GE(poly_deg(g), poly_deg(c));
        const auto s = uint8_t(rng() % F.size);
        EXPECT_EQ(poly_scale(a, s, F), s == 0 ? Poly{0} : product(a, Poly{s}));
        for (unsigned x = 0; x < F.size; x += 1 + F.size / 16) {
            std::vector<uint8_t> bytes(a.begin(), a.end());
            EXPECT_EQ(poly_eval(a, uint8_t(x), F), eval_slow(bytes, x, F.prim));
        }
    }
}

// Q = Π (y − f_i) for three polynomials f_i of F: the Roth–Ruckenstein search finds exactly
// them, its first level trying the 2^m elements of F.
TEST_P(FieldTables, SeriesRootsOfAProduct) {
    const Field& F = field_for(GetParam());
    std::mt19937 rng(F.prim * 19);
    const int32_t K = 6;
    std::vector<Poly> f(3);
    for (auto& fi : f) {
        fi.resize(std::size_t(K));
        for (auto& c : fi) c = int32_t(rng() % F.size);
    }
    f[1][0] = f[0][0];  // two roots that share their first coefficient
    BiPoly Q{{1}};      // y-coefficients of the product so far
    for (const Poly& fi : f) {
        BiPoly next(Q.size() + 1, Poly{0});
        for (std::size_t j = 0; j < Q.size(); ++j) {
            next[j + 1] = poly_add(next[j + 1], Q[j]);
            next[j] = poly_add(next[j], poly_mul(Q[j], fi, F));
        }
        Q = next;
    }
    std::vector<Poly> got = rr_series(Q, K, 10, F);
    std::sort(got.begin(), got.end());
    std::sort(f.begin(), f.end());
    EXPECT_EQ(got, f);
}

INSTANTIATE_TEST_SUITE_P(Prims, FieldTables, testing::ValuesIn(prims));

// Degrees outside 3..8, and polynomials of those degrees whose x has a shorter order:
// reducible ones (x^8, (x^2 + x + 1)^2, a zero constant term) and irreducible non-primitive
// ones (x^4 + x^3 + x^2 + x + 1, AES's 0x11b).
TEST(FieldFor, RefusesWhatIsNoPrimitivePolynomial) {
    for (const int64_t prim : {-1LL, 0LL, 1LL, 0x7LL, 0x200LL, 0x211LL, 1LL << 40, 0x100LL,
                               0x15LL, 0x12LL, 0x1fLL, 0x11bLL})
        EXPECT_THROW(field_for(prim), std::invalid_argument) << std::hex << prim;
}

// φ(2^m − 1)/m primitive polynomials of each degree: 2, 2, 6, 6, 18 and 16 for m = 3 … 8.
TEST(FieldFor, AcceptsExactlyThePrimitivePolynomials) {
    int count[9] = {};
    for (int64_t prim = 8; prim < 0x200; ++prim) {
        try {
            const Field& F = field_for(prim);
            ++count[F.m];
        } catch (const std::invalid_argument&) {
        }
    }
    EXPECT_EQ(std::vector<int>(count + 3, count + 9), (std::vector<int>{2, 2, 6, 6, 18, 16}));
}

TEST(FieldFor, GivesEveryThreadTheSameField) {
    std::vector<const Field*> seen(4);
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = &field_for(0x12b); });
    for (auto& t : threads) t.join();
    for (const Field* s : seen) EXPECT_EQ(s, seen[0]);
}

// The reference is the same Horner in every field; the variants read F's power rows and tables.
class FieldIsa : public testing::TestWithParam<std::tuple<int, Isa>> {
protected:
    void SetUp() override {
        const Isa isa = std::get<1>(GetParam());
        if (isa > cpu_isa()) GTEST_SKIP() << "this CPU lacks " << isa_name(isa);
        force_isa(isa);
    }
    void TearDown() override { force_isa(cpu_isa()); }
    const Field& F() const { return field_for(std::get<0>(GetParam())); }
};

TEST_P(FieldIsa, EvalAtAlphaPowersMatchesHorner) {
    const Field& F = this->F();
    std::mt19937 rng(F.prim);
    const unsigned q1 = F.q1;
    // (word length, first point, number of points), up to the last point α^q1 = α^0; words
    // longer than the period.
    const std::vector<std::tuple<std::size_t, unsigned, unsigned>> cases{
        {0, 0, 3},       {1, 0, 1},          {q1, 0, q1},     {q1, 1, q1},
        {2 * q1 + 3, 0, q1 + 1}, {5, q1, 1}, {q1 / 2, q1 / 3, q1 - q1 / 3}};
    for (const auto& [len, l0, count] : cases) {
        const auto c = random_symbols(rng, len, F);
        std::vector<uint8_t> want(count + 1, 0xAA), got(count + 1, 0xAA);
        for (unsigned t = 0; t < count; ++t) want[t] = uint8_t(eval_slow(c, F.pow[l0 + t], F.prim));
        eval_alpha_powers(c.data(), len, l0, count, got.data(), F);
        EXPECT_EQ(got, want) << "len " << len << " l0 " << l0 << " count " << count;
    }
    std::vector<uint8_t> out(300);
    EXPECT_THROW(eval_alpha_powers(out.data(), 3, 1, q1 + 1, out.data(), F), std::invalid_argument);
}

// The row kernels, the fold and the dot product read F's tables: split nibbles whose high half
// runs past 2^m, the m×m block of the bit matrix. Against F.mul, element by element.
TEST_P(FieldIsa, RowKernelsAndFoldAreTheFieldsProducts) {
    const Field& F = this->F();
    const FieldAxpyKernels K = field_axpy_variants.active();
    const FieldFold32 fold = field_fold32_variants.active();
    const FieldRowDot dot = field_row_dot_variants.active();
    std::mt19937 rng(F.prim * 5);
    for (const std::size_t len : {1, 31, 32, 33, 64, 65, 130, 300}) {
        const auto src = random_symbols(rng, 4 * len, F), g = random_symbols(rng, 4, F);
        for (unsigned f = 0; f < F.size; f += 1 + f / 8) {
            auto got = random_symbols(rng, len, F), want = got;
            for (std::size_t i = 0; i < len; ++i) want[i] ^= F.mul(uint8_t(f), src[i]);
            K.one(*F.tables, got.data(), src.data(), uint8_t(f), len);
            ASSERT_EQ(got, want) << "one, f " << f << " len " << len;
        }
        auto got = random_symbols(rng, len, F), want = got;
        for (std::size_t j = 0; j < 4; ++j)
            for (std::size_t i = 0; i < len; ++i) want[i] ^= F.mul(g[j], src[j * len + i]);
        K.block(*F.tables, got.data(), src.data(), len, g.data(), 4, len);
        EXPECT_EQ(got, want) << "block, len " << len;
        // Three rows scaled by their entries in column 0 of the source.
        auto rows = random_symbols(rng, 3 * len, F), rows_want = rows;
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t i = 0; i < len; ++i)
                rows_want[r * len + i] ^= F.mul(rows[r * len], src[i]);
        K.column(*F.tables, rows.data(), 3, len, 0, src.data(), len);
        EXPECT_EQ(rows, rows_want) << "column, len " << len;
        // The source row into four rows, each by its factor in g.
        auto fan = random_symbols(rng, 4 * len, F), fan_want = fan;
        uint8_t* dst[4];
        for (std::size_t j = 0; j < 4; ++j) {
            dst[j] = fan.data() + j * len;
            for (std::size_t i = 0; i < len; ++i) fan_want[j * len + i] ^= F.mul(g[j], src[i]);
        }
        K.fan(*F.tables, dst, g.data(), 4, src.data(), len);
        EXPECT_EQ(fan, fan_want) << "fan, len " << len;
        // (x + g[0])·src, one coefficient longer.
        auto shifted = src, shifted_want = src;
        shifted_want[len] = src[len - 1];
        for (std::size_t i = 0; i < len; ++i)
            shifted_want[i] = (i > 0 ? src[i - 1] : 0) ^ F.mul(g[0], src[i]);
        K.shift(*F.tables, shifted.data(), g[0], len);
        EXPECT_EQ(shifted, shifted_want) << "shift, len " << len;
        // r mod (x^32 + c): out[s] = Σ_t r[s + 32·t]·c^t.
        const auto c = uint8_t(rng() % F.size);
        std::vector<uint8_t> out(32), out_want(32, 0);
        for (std::size_t i = 0; i < len; ++i) {
            uint8_t p = src[i];
            for (std::size_t t = 0; t < i / 32; ++t) p = F.mul(p, c);
            out_want[i % 32] ^= p;
        }
        fold(*F.tables, src.data(), len, c, out.data());
        EXPECT_EQ(out, out_want) << "fold, len " << len;
        // Σ a[i]·b[i] over the first len bytes of two rows.
        uint8_t dot_want = 0;
        for (std::size_t i = 0; i < len; ++i) dot_want ^= F.mul(src[i], src[len + i]);
        EXPECT_EQ(dot(*F.tables, src.data(), src.data() + len, len), dot_want)
            << "dot, len " << len;
    }
}

// Codewords of every code tried vanish at α^0 … α^(n−k−1); any e errors and f erasures with
// 2e + f <= n − k are corrected, by the fast decoder and the reference alike; the batch
// encoder's table and shift register agree.
TEST_P(FieldIsa, EncodeThenCorrectErrorsAndErasures) {
    const Field& F = this->F();
    std::mt19937 rng(F.prim * 3 + 1);
    const int q1 = static_cast<int>(F.q1);
    for (const auto& [n, k] : {std::pair{q1, q1 / 2}, {q1, q1 - 2}, {q1, 1}, {q1 - 2, 2},
                              {std::min(q1, 5), 3}}) {
        const auto un = std::size_t(n), uk = std::size_t(k);
        const std::size_t count = 24;
        const auto msgs = random_symbols(rng, count * uk, F);
        std::vector<uint8_t> cws(count * un), one(un);
        ASSERT_TRUE(encode_batch(n, k, msgs.data(), count, cws.data(), {}, F));
        uint8_t g[256];
        rs_generator(n, k, g, F);
        for (std::size_t i = 0; i < count; ++i) {
            rs_encode(n, k, g, msgs.data() + i * uk, one.data(), F);
            ASSERT_TRUE(std::equal(one.begin(), one.end(), cws.begin() + long(i * un)));
            for (int r = 0; r < n - k; ++r)
                ASSERT_EQ(eval_slow(one, F.pow[r], F.prim), 0u) << n << "," << k << " root " << r;
        }
        std::vector<int> order(un);
        std::iota(order.begin(), order.end(), 0);
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<uint8_t> word(cws.begin() + long(i * un), cws.begin() + long((i + 1) * un));
            std::vector<uint8_t> erased(un, 0), msg(uk), ref(uk);
            const int f = int(rng() % unsigned(n - k + 1)), e = (n - k - f) / 2;
            std::shuffle(order.begin(), order.end(), rng);
            for (int j = 0; j < e + f; ++j) {
                const auto p = std::size_t(order[std::size_t(j)]);
                if (j < e) word[p] ^= uint8_t(1 + rng() % F.q1);
                else word[p] = uint8_t(rng() % F.size), erased[p] = 1;
            }
            ASSERT_TRUE(decode_errata(n, k, word.data(), erased.data(), msg.data(), F))
                << n << "," << k << " e=" << e << " f=" << f;
            EXPECT_TRUE(std::equal(msg.begin(), msg.end(), msgs.begin() + long(i * uk)));
            ASSERT_TRUE(decode_errata_reference(n, k, word.data(), erased.data(), ref.data(), F));
            EXPECT_EQ(msg, ref);
        }
    }
}

// The polynomial forms of the classical stages: the syndromes of e errors are Σ Y·X^i, their
// Berlekamp–Massey locator has its roots at the error positions, found by the Chien search
// with positions past q1 repeating the first period's.
TEST_P(FieldIsa, SyndromesLocatorAndChienSearch) {
    const Field& F = this->F();
    std::mt19937 rng(F.prim * 17);
    const int n = static_cast<int>(F.q1), k = n / 3, e = (n - k) / 2;
    std::vector<int32_t> order(std::size_t(n), 0);
    std::iota(order.begin(), order.end(), 0);
    for (int trial = 0; trial < 5; ++trial) {
        std::shuffle(order.begin(), order.end(), rng);
        Poly positions(order.begin(), order.begin() + e);
        std::sort(positions.begin(), positions.end());
        Poly word(std::size_t(n), 0);
        for (const int32_t p : positions) word[std::size_t(p)] = int32_t(1 + rng() % F.q1);
        const Poly S = rs_syndromes(n, k, word, F);
        std::vector<uint8_t> bytes(word.begin(), word.end());
        for (int i = 0; i < n - k; ++i)
            ASSERT_EQ(unsigned(S[std::size_t(i)]), eval_slow(bytes, F.pow[i], F.prim)) << i;
        const Poly Lam = berlekamp_massey(S, F).first;
        ASSERT_EQ(poly_deg(Lam), e);
        EXPECT_EQ(chien_search(Lam, n, F), positions);
        Poly twice = positions;
        for (const int32_t p : positions) twice.push_back(p + n);
        EXPECT_EQ(chien_search(Lam, 2 * n, F), twice);
    }
}

// Past the decoding distance the fast decoder gives the reference's verdict and message.
TEST_P(FieldIsa, BeyondTheDistanceAgreesWithReference) {
    const Field& F = this->F();
    std::mt19937 rng(F.prim * 7);
    const int n = static_cast<int>(F.q1), k = n / 3;
    const auto un = std::size_t(n), uk = std::size_t(k);
    int failed = 0;
    for (int trial = 0; trial < 60; ++trial) {
        auto word = random_symbols(rng, un, F);
        std::vector<uint8_t> erased(un, 0), msg(uk), ref(uk);
        for (std::size_t p = 0; p < un; ++p) erased[p] = rng() % 9 == 0;
        const bool ok = decode_errata(n, k, word.data(), erased.data(), msg.data(), F);
        EXPECT_EQ(decode_errata_reference(n, k, word.data(), erased.data(), ref.data(), F), ok);
        EXPECT_EQ(msg, ref);
        failed += !ok;
    }
    EXPECT_GT(failed, 0);
}

// Chase's updated syndromes step through exponents modulo q1, not 255.
TEST_P(FieldIsa, ChaseTrialsDecodeAsTheirTestWords) {
    const Field& F = this->F();
    std::mt19937 rng(F.prim * 11);
    const int n = static_cast<int>(F.q1), k = n / 2, eta = 3;
    const auto un = std::size_t(n), uk = std::size_t(k), ue = std::size_t(eta);
    const std::size_t count = 10, per = 7;
    std::vector<uint8_t> hard(count * un), second(count * ue);
    std::vector<int64_t> weak(count * ue);
    uint8_t g[256];
    rs_generator(n, k, g, F);
    std::vector<int64_t> order(un);
    std::iota(order.begin(), order.end(), 0);
    for (std::size_t i = 0; i < count; ++i) {
        const auto msg = random_symbols(rng, uk, F);
        rs_encode(n, k, g, msg.data(), hard.data() + i * un, F);
        std::shuffle(order.begin(), order.end(), rng);
        // One error past the radius, its position and the value sent among the weak ones.
        for (int e = 0; e <= (n - k) / 2; ++e) {
            const auto p = std::size_t(order[std::size_t(e)]);
            if (e < eta) {
                weak[i * ue + std::size_t(e)] = int64_t(p);
                second[i * ue + std::size_t(e)] = hard[i * un + p];
            }
            hard[i * un + p] ^= uint8_t(1 + rng() % F.q1);
        }
    }
    std::vector<uint8_t> msgs(count * per * uk), ok(count * per), want(uk), test(un);
    ASSERT_TRUE(chase_trials_batch(n, k, hard.data(), weak.data(), second.data(), count, eta,
                                   msgs.data(), ok.data(), {}, F));
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t t = 1; t <= per; ++t) {
            std::copy_n(hard.begin() + long(i * un), un, test.begin());
            for (std::size_t j = 0; j < ue; ++j)
                if ((t >> j & 1) != 0) test[std::size_t(weak[i * ue + j])] = second[i * ue + j];
            const std::size_t row = i * per + t - 1;
            const bool want_ok = decode_errata(n, k, test.data(), nullptr, want.data(), F);
            ASSERT_EQ(ok[row] != 0, want_ok) << "word " << i << " test " << t;
            if (want_ok) {
                EXPECT_TRUE(std::equal(want.begin(), want.end(), msgs.begin() + long(row * uk)));
            }
        }
    EXPECT_GT(std::count(ok.begin(), ok.end(), 1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    PrimsIsas, FieldIsa,
    testing::Combine(testing::ValuesIn(prims),
                     testing::Values(Isa::reference, Isa::scalar, Isa::avx2,
                                     Isa::avx512bw, Isa::gfni)),
    [](const testing::TestParamInfo<std::tuple<int, Isa>>& info) {
        return "p" + std::to_string(std::get<0>(info.param)) + "_" +
               isa_name(std::get<1>(info.param));
    });
