// Long kernels ask the calling thread's interrupt hook every so often and stop with
// Interrupted when it says so; threads without a hook never ask.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "common/interrupt.hpp"
#include "decoder/decoder.hpp"
#include "decoder/entry.hpp"
#include "decoder/recover.hpp"
#include "gf/gf.hpp"
#include "interp/interp.hpp"
#include "poly/classical.hpp"
#include "poly/poly.hpp"
#include "roots/roots.hpp"

using namespace rsl;

namespace {

std::atomic<int> asked{0};
bool stop_now() {
    ++asked;
    return true;
}
bool go_on() {
    ++asked;
    return false;
}

Poly random_bytes(std::size_t len, unsigned seed) {
    std::mt19937 rng(seed);
    Poly p(len);
    for (auto& c : p) c = static_cast<int32_t>(rng() % 256);
    return p;
}

Matrix random_matrix(std::size_t rows, std::size_t cols) {
    Matrix A;
    for (std::size_t r = 0; r < rows; ++r) A.push_back(random_bytes(cols, unsigned(r)));
    return A;
}

// (y + 3 + x)(y + 9 + 2x + x^2): two simple roots, each a polynomial.
const BiPoly kTwoSimple = {{27, 15, 1, 1}, {10, 3, 1}, {1}};
// (1 + x)·y + 1: the root 1/(1 + x) = 1 + x + x^2 + … never ends, so lifting does K^2 work.
const BiPoly kEndless = {{1}, {1, 1}};

// The (31, 5) zero codeword with 14 errors: a decode at the interpolation limits (1705 × 1836).
const Poly kAtTheLimits = {0,   224, 0, 252, 0, 0,   164, 0, 31,  0,   246, 0,   50,  0,   52, 0,
                           0,   86,  0, 42,  0, 0,   0,   0, 0,   183, 0,   254, 219, 39,  122};

struct LongCall {
    std::string name;
    std::function<void()> call;  // each well over a million work units
};

std::vector<LongCall> long_calls() {
    const Poly a = random_bytes(3000, 1), b = random_bytes(3000, 2), S = random_bytes(5000, 3);
    const Matrix A = random_matrix(400, 420);
    Poly xs, ys;
    for (int p = 0; p < 255; ++p) xs.push_back(gf_inv_pow[p]), ys.push_back((p * 7) % 256);
    const MonomialList mon = monomial_list(20, 200, 10);
    return {
        {"pmul", [=] { poly_mul(a, b); }},
        {"berlekamp_massey", [=] { berlekamp_massey(S); }},
        {"berlekamp_massey_reference", [=] { berlekamp_massey_reference(S); }},
        {"recover_from_series",
         [=] { entry::recover_from_series(15, 5, S, {1, 3}, {1}, 1, 1, 6, 0, Poly(15, 0)); }},
        {"nullspace", [=] { nullspace(A); }},
        {"nullspace_reference", [=] { nullspace_reference(A); }},
        {"build_interp", [=] { build_interp(xs, ys, std::vector<bool>(255), 5, mon, 20); }},
        {"build_interp_reference",
         [=] { build_interp_reference(xs, ys, std::vector<bool>(255), 5, mon, 20); }},
        {"some_interpolant",
         [=] { some_interpolant(xs, ys, std::vector<bool>(255), 5, mon, 20, 200, 10); }},
        {"hensel_series", [] { hensel_series(kEndless, 1500, 64); }},
        {"rr_series", [] { rr_series(kTwoSimple, 1500, 256); }},
        {"wu_decode",
         [] {
             TraceOff quiet;
             wu_decode(31, 5, kAtTheLimits, -1);
         }},
    };
}

TEST(Interrupt, EveryLongKernelStopsWhenTheHookSaysSo) {
    for (const auto& [name, call] : long_calls()) {
        asked = 0;
        {
            const InterruptScope scope(&stop_now);
            EXPECT_THROW(call(), Interrupted) << name;
        }
        EXPECT_EQ(asked, 1) << name;
        // The scope is gone: the same call runs to its end, asking no one.
        EXPECT_NO_THROW(call()) << name;
        EXPECT_EQ(asked, 1) << name;
    }
}

// About once per million units, so a hook that never stops is cheap and the result unchanged.
TEST(Interrupt, AHookThatLetsTheCallGoOnChangesNothing) {
    const Poly a = random_bytes(3000, 1), b = random_bytes(3000, 2);
    const Poly expected = poly_mul(a, b);
    asked = 0;
    const InterruptScope scope(&go_on);
    EXPECT_EQ(poly_mul(a, b), expected);
    EXPECT_GE(asked, 4);
    EXPECT_LE(asked, 9);  // 3000·3000 units
}

// Workers (batch decoders with the interpreter lock released) never call the installer's hook.
TEST(Interrupt, TheHookBelongsToTheThreadThatInstalledIt) {
    asked = 0;
    const InterruptScope scope(&stop_now);
    std::thread worker([] {
        const Poly a = random_bytes(3000, 1);
        EXPECT_NO_THROW(poly_mul(a, a));
    });
    worker.join();
    EXPECT_EQ(asked, 0);
}

TEST(Interrupt, ScopesNestAndRestore) {
    asked = 0;
    const InterruptScope outer(&go_on);
    {
        const InterruptScope inner(&stop_now);
        EXPECT_THROW(check_interrupt(), Interrupted);
    }
    EXPECT_NO_THROW(check_interrupt());
    EXPECT_EQ(asked, 2);
}

}  // namespace

// A work bound stops the structured interpolation once its units are spent, and not before.
TEST(Interrupt, TheInterpolationStopsAtItsWorkBound) {
    Poly xs, ys;
    for (int p = 0; p < 255; ++p) xs.push_back(gf_inv_pow[p]), ys.push_back((p * 7) % 256);
    const MonomialList mon = monomial_list(20, 200, 10);
    const std::vector<bool> finite(255);
    EXPECT_THROW(some_interpolant(xs, ys, finite, 5, mon, 20, 200, 10, default_field(), 1e6),
                 WorkBoundPassed);
    EXPECT_EQ(some_interpolant(xs, ys, finite, 5, mon, 20, 200, 10, default_field(), 1e12),
              some_interpolant(xs, ys, finite, 5, mon, 20, 200, 10));
}
