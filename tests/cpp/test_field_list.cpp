// The complete list decoder over fields other than the default GF(2^8)/0x11d: its list is
// exactly the codewords within the radius, found by encoding every message of small codes, per
// instruction set (Kötter's iteration, the fold and the elimination each have their variants).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/cpu.hpp"
#include "decoder/list_complete.hpp"
#include "gf/field.hpp"
#include "interp/interp.hpp"
#include "poly/encode.hpp"

using namespace rsl;

namespace {

struct SmallCode {
    int prim;
    int32_t n, k;
};

// Every message can be encoded: q^k is at most 16^5. Powers of α repeat with period 7, 31, 63
// and 127 in GF(8), GF(32), GF(64) and GF(128), none of which divides 255.
constexpr SmallCode small_codes[] = {{0xb, 7, 2},   {0xb, 7, 1},   {0x13, 15, 3}, {0x13, 15, 5},
                                     {0x25, 31, 2}, {0x43, 63, 2}, {0x89, 127, 2}};

// All q^k codewords, message j's at j·n, its message the base-q digits of j.
std::vector<uint8_t> every_codeword(const SmallCode& c, const Field& F) {
    const auto un = std::size_t(c.n), uk = std::size_t(c.k);
    std::size_t count = 1;
    for (int32_t i = 0; i < c.k; ++i) count *= F.size;
    const SystematicEncoder enc(c.n, c.k, F);
    std::vector<uint8_t> out(count * un), msg(uk);
    for (std::size_t j = 0; j < count; ++j) {
        for (std::size_t i = 0, v = j; i < uk; ++i, v /= F.size) msg[i] = uint8_t(v % F.size);
        enc.encode(msg.data(), &out[j * un]);
    }
    return out;
}

// (distance, message) of every codeword within distance top, nearest first and equal distances
// by message bytes: the decoder's order.
std::vector<std::pair<int32_t, Poly>> by_distance(const std::vector<uint8_t>& all,
                                                  const SmallCode& c, const uint8_t* word,
                                                  int32_t top) {
    const auto un = std::size_t(c.n), uk = std::size_t(c.k);
    std::vector<std::pair<int32_t, Poly>> out;
    for (std::size_t off = 0; off < all.size(); off += un) {
        int32_t d = 0;
        for (std::size_t j = 0; j < un; ++j) d += all[off + j] != word[j];
        const auto msg = all.begin() + long(off + un - uk);
        if (d <= top) out.emplace_back(d, Poly(msg, msg + long(uk)));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Words with lists of every size: random ones, codewords with many errors, and words half-way
// between two codewords at the least distance, with errors where those agree.
std::vector<std::vector<uint8_t>> test_words(const SmallCode& c, const Field& F,
                                             std::mt19937& rng) {
    const auto un = std::size_t(c.n), uk = std::size_t(c.k), N = un - uk;
    const SystematicEncoder enc(c.n, c.k, F);
    auto symbol = [&] { return uint8_t(rng() % F.size); };
    auto nonzero = [&] { return uint8_t(1 + rng() % (F.size - 1)); };
    auto codeword = [&] {
        std::vector<uint8_t> msg(uk), cw(un);
        for (auto& s : msg) s = symbol();
        enc.encode(msg.data(), cw.data());
        return cw;
    };
    std::vector<std::vector<uint8_t>> words;
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> w(un);
        for (auto& s : w) s = symbol();
        words.push_back(std::move(w));
    }
    for (std::size_t errors = N / 2 + 1; errors <= N && errors <= N / 2 + 3; ++errors) {
        std::vector<uint8_t> w = codeword();
        std::vector<std::size_t> pos(un);
        for (std::size_t j = 0; j < un; ++j) pos[j] = j;
        std::shuffle(pos.begin(), pos.end(), rng);
        for (std::size_t e = 0; e < errors; ++e) w[pos[e]] ^= nonzero();
        words.push_back(std::move(w));
    }
    for (std::size_t extra = 0; extra < 3; ++extra) {
        // c2 = c1 + the codeword of one message symbol: N + 1 apart, every check symbol and
        // that one differing.
        std::vector<uint8_t> w = codeword(), unit(uk, 0), d(un);
        const std::size_t at = rng() % uk;
        unit[at] = nonzero();
        enc.encode(unit.data(), d.data());
        std::vector<std::size_t> differ, agree;
        for (std::size_t j = 0; j < un; ++j) (d[j] != 0 ? differ : agree).push_back(j);
        std::shuffle(differ.begin(), differ.end(), rng);
        std::shuffle(agree.begin(), agree.end(), rng);
        for (std::size_t h = 0; h < differ.size() / 2; ++h) w[differ[h]] ^= d[differ[h]];
        for (std::size_t e = 0; e < std::min(extra, agree.size()); ++e) w[agree[e]] ^= nonzero();
        words.push_back(std::move(w));
    }
    return words;
}

// b^e in F with 0^0 = 1.
uint8_t power(const Field& F, uint8_t b, int64_t e) {
    uint8_t r = 1;
    while (e-- > 0) r = F.mul(r, b);
    return r;
}

// The interpolation matrix written out in F, one Hasse derivative at a time: at a finite point
// D_{a,b} x^X·y^Y = C(X, a)·C(Y, b)·x0^(X−a)·y0^(Y−b) (binomials mod 2), at infinity D_a of the
// coefficient of y^(Ly−b).
std::vector<std::vector<uint8_t>> slow_matrix(const Field& F, const Poly& xs, const Poly& ys,
                                              const std::vector<bool>& inf, int32_t m,
                                              const MonomialList& mon, int32_t Ly) {
    auto odd = [](int64_t n, int64_t r) { return (n & r) == r; };
    std::vector<std::vector<uint8_t>> A;
    for (std::size_t p = 0; p < xs.size(); ++p)
        for (int32_t a = 0; a < m; ++a)
            for (int32_t b = 0; a + b < m; ++b) {
                if (inf[p] && b > Ly) continue;
                std::vector<uint8_t> row(mon.size(), 0);
                for (std::size_t c = 0; c < mon.size(); ++c) {
                    const auto [X, Y] = mon[c];
                    if (X < a || !odd(X, a)) continue;
                    const uint8_t dx = power(F, uint8_t(xs[p]), X - a);
                    if (inf[p]) {
                        if (Y == Ly - b) row[c] = dx;
                    } else if (Y >= b && odd(Y, b)) {
                        row[c] = F.mul(dx, power(F, uint8_t(ys[p]), Y - b));
                    }
                }
                A.push_back(std::move(row));
            }
    return A;
}

// The canonical nullspace basis by Gauss–Jordan in F: e_f + Σ_k A[k][f]·e_pivot(k) per free
// column f, increasing.
Matrix slow_nullspace(const Field& F, std::vector<std::vector<uint8_t>> A, std::size_t C) {
    std::vector<std::size_t> piv;
    std::size_t d = 0;
    for (std::size_t c = 0; c < C && d < A.size(); ++c) {
        std::size_t j = d;
        while (j < A.size() && A[j][c] == 0) ++j;
        if (j == A.size()) continue;
        std::swap(A[d], A[j]);
        const uint8_t inv = F.inv(A[d][c]);
        for (auto& v : A[d]) v = F.mul(v, inv);
        for (std::size_t l = 0; l < A.size(); ++l)
            if (l != d && A[l][c] != 0) {
                const uint8_t f = A[l][c];
                for (std::size_t i = 0; i < C; ++i) A[l][i] ^= F.mul(f, A[d][i]);
            }
        piv.push_back(c);
        ++d;
    }
    Matrix N;
    for (std::size_t f = 0; f < C; ++f) {
        if (std::find(piv.begin(), piv.end(), f) != piv.end()) continue;
        std::vector<int32_t> v(C, 0);
        v[f] = 1;
        for (std::size_t k = 0; k < piv.size(); ++k) v[piv[k]] = A[k][f];
        N.push_back(std::move(v));
    }
    return N;
}

template <class Param>
class PerIsa : public testing::TestWithParam<std::tuple<Param, Isa>> {
protected:
    void SetUp() override {
        const Isa isa = std::get<1>(this->GetParam());
        if (isa > cpu_isa()) GTEST_SKIP() << "this CPU lacks " << isa_name(isa);
        force_isa(isa);
    }
    void TearDown() override { force_isa(cpu_isa()); }
};

class FieldListIsa : public PerIsa<SmallCode> {};
class FieldInterpIsa : public PerIsa<int> {};

constexpr Isa isas[] = {Isa::reference, Isa::scalar, Isa::avx2, Isa::avx512bw,
                         Isa::gfni};

}  // namespace

// At the radii from the classical one to the largest the decoder serves (the first few and the
// last two of them), its list is the brute-force list: nothing missing, nothing extra, in the
// same order.
TEST_P(FieldListIsa, ListsEveryCodewordWithinTheRadius) {
    const SmallCode c = std::get<0>(GetParam());
    const Field& F = field_for(c.prim);
    const std::vector<uint8_t> all = every_codeword(c, F);
    std::mt19937 rng(uint32_t(c.prim * 1000 + c.n * 10 + c.k));
    const int32_t N = c.n - c.k;
    // The top radius to test: the default one, the largest within the per-word budget (all of
    // complete_radius on the smallest codes). Past it the decoder serves radii that cost up to
    // seconds a word, and hours here under the sanitizers with the reference kernels.
    const int32_t top = complete_list_radius(c.n, c.k);
    ASSERT_GT(top, N / 2) << "no radius past the classical one to test";
    std::size_t longest = 0;
    for (const auto& w : test_words(c, F, rng)) {
        const auto want_all = by_distance(all, c, w.data(), top);
        for (int32_t r = N / 2; r <= top; ++r) {
            if (r > N / 2 + 3 && r < top - 1) continue;
            const std::vector<Poly> got = CompleteListDecoder(c.n, c.k, r, 0, F).decode(w.data());
            std::vector<Poly> want;
            for (const auto& [d, msg] : want_all)
                if (d <= r) want.push_back(msg);
            ASSERT_EQ(got, want) << "radius " << r;
            longest = std::max(longest, want.size());
        }
    }
    EXPECT_GE(longest, 2u) << "no word had two codewords within the radius";
}

// Kötter's iteration and the blocked elimination in a small field give the canonical basis of
// the matrix written out by hand, to the byte, with points at infinity among the others and
// more powers of y than α has distinct powers in GF(8), GF(16) and GF(32), and than 255 in any
// field (y0^Y repeats with the field's period, not with 255's).
TEST_P(FieldInterpIsa, IsTheNullspaceOfTheMatrix) {
    const Field& F = field_for(std::get<0>(GetParam()));
    std::mt19937 rng(uint32_t(F.prim));
    struct Shape {
        int32_t m, Ly, LQ, w;
    };
    // Past GF(32) that many powers of y make a basis beyond what the interpolation allocates.
    const auto many = int32_t(std::min<uint32_t>(F.q1, 31)) + 3;
    for (const Shape sh : {Shape{1, 9, 11, 1}, Shape{2, 3, 14, 2}, Shape{3, 1, 12, 3},
                           Shape{2, many, many + 2, 1}, Shape{2, 300, 1, 0}}) {
        const std::size_t P = std::min<std::size_t>(F.q1, 6);
        Poly xs, ys;
        std::vector<bool> inf;
        for (std::size_t p = 0; p < P; ++p) {
            xs.push_back(F.inv_pow[p]);
            ys.push_back(int32_t(rng() % F.size));
            inf.push_back(rng() % 4 == 0);
        }
        const MonomialList mon = monomial_list(sh.Ly, sh.LQ, sh.w);
        const Interpolated I =
            interpolation_nullspace(xs, ys, inf, sh.m, mon, sh.Ly, sh.LQ, sh.w, SIZE_MAX, F);
        const Matrix want =
            slow_nullspace(F, slow_matrix(F, xs, ys, inf, sh.m, mon, sh.Ly), mon.size());
        EXPECT_TRUE(I.structured);
        EXPECT_EQ(I.basis.dim, want.size()) << "m " << sh.m << ", Ly " << sh.Ly;
        EXPECT_EQ(I.basis.Ns, want) << "m " << sh.m << ", Ly " << sh.Ly;
    }
}

// A word holds elements of the field only when n fits it: (15, k) has no code over GF(8).
TEST(FieldList, RefusesCodesLongerThanTheField) {
    EXPECT_THROW(CompleteListDecoder(15, 3, 6, 0, field_for(0xb)), std::invalid_argument);
    EXPECT_NO_THROW(CompleteListDecoder(7, 2, 2, 0, field_for(0xb)));
}

INSTANTIATE_TEST_SUITE_P(
    CodesIsas, FieldListIsa,
    testing::Combine(testing::ValuesIn(small_codes), testing::ValuesIn(isas)),
    [](const testing::TestParamInfo<std::tuple<SmallCode, Isa>>& info) {
        const SmallCode c = std::get<0>(info.param);
        return "p" + std::to_string(c.prim) + "_n" + std::to_string(c.n) + "_k" +
               std::to_string(c.k) + "_" + isa_name(std::get<1>(info.param));
    });

INSTANTIATE_TEST_SUITE_P(
    PrimsIsas, FieldInterpIsa,
    testing::Combine(testing::Values(0xb, 0x13, 0x25, 0x43, 0x89, 0x187), testing::ValuesIn(isas)),
    [](const testing::TestParamInfo<std::tuple<int, Isa>>& info) {
        return "p" + std::to_string(std::get<0>(info.param)) + "_" +
               isa_name(std::get<1>(info.param));
    });
