// Arbitrary bytes turned into the native arguments the Python binding converts to. Every
// integer a caller can pass fits in int32_t, so the values reach from INT32_MIN to INT32_MAX,
// with field elements, small sizes and the 32-bit edges drawn far more often than chance would.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "gf/gf.hpp"
#include "interp/interp.hpp"
#include "poly/poly.hpp"

namespace rsl::fuzz {

// Longest list the provider builds; above 255 so that code lengths past the field show up.
inline constexpr int kMaxList = 300;

inline int32_t edge_int(FuzzedDataProvider& in) {
    static constexpr std::array<int32_t, 14> edges = {
        0, 1, -1, 2, 254, 255, 256, 257, 1000, 2000, 2001,
        std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), -2};
    return in.PickValueInArray(edges);
}

// Any int32_t a Python caller can pass, mostly ones a kernel treats specially.
inline int32_t any_int(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return in.ConsumeIntegralInRange<int32_t>(-3, 40);
        case 1: return in.ConsumeIntegralInRange<int32_t>(0, 300);
        case 2: return edge_int(in);
        default: return in.ConsumeIntegral<int32_t>();
    }
}

// A list entry: a field element most of the time, anything else now and then.
inline int32_t element(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange<int>(0, 7) != 0) return in.ConsumeIntegral<uint8_t>();
    return any_int(in);
}

inline std::size_t list_len(FuzzedDataProvider& in, int max_len = kMaxList) {
    return in.ConsumeIntegralInRange<std::size_t>(0, static_cast<std::size_t>(max_len));
}

inline Poly poly(FuzzedDataProvider& in, int max_len = kMaxList) {
    Poly p(list_len(in, max_len));
    for (auto& c : p) c = element(in);
    return p;
}

inline std::vector<bool> bools(FuzzedDataProvider& in) {
    std::vector<bool> b(list_len(in));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = in.ConsumeBool();
    return b;
}

// Rows of one length, or (when the input says so) ragged rows.
inline std::vector<Poly> rows(FuzzedDataProvider& in, int max_rows, int max_cols) {
    std::vector<Poly> r(list_len(in, max_rows));
    const bool ragged = in.ConsumeBool();
    const std::size_t cols = list_len(in, max_cols);
    for (auto& row : r) {
        row.resize(ragged ? list_len(in, max_cols) : cols);
        for (auto& c : row) c = element(in);
    }
    return r;
}

// Monomials (X, Y): small powers mostly, some negative or huge.
inline MonomialList monomials(FuzzedDataProvider& in) {
    MonomialList mons(list_len(in));
    for (auto& [X, Y] : mons) {
        const bool wild = in.ConsumeIntegralInRange<int>(0, 7) == 0;
        X = wild ? any_int(in) : in.ConsumeIntegralInRange<int32_t>(0, 20);
        Y = wild ? any_int(in) : in.ConsumeIntegralInRange<int32_t>(0, 12);
    }
    return mons;
}

// Runs one kernel call. Refusing the work is a documented outcome: allocation failure (the
// kernels' size caps throw it too) and the length error "vector too long". Any other exception
// escapes, and libFuzzer reports it as a crash.
template <class Call>
void call_kernel(Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error& e) {
        if (std::string_view(e.what()) != "vector too long") throw;
    }
}

}  // namespace rsl::fuzz
