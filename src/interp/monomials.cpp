// Monomial support list: x^j·y^i with j + w·i <= LQ, by power of y, then power of x.
#include <algorithm>
#include <new>

#include "common/checked.hpp"
#include "interp/interp.hpp"

namespace rsl {
namespace {

// Each pair becomes a Python tuple of ~100 bytes, so the list is capped well below
// max_entries: 2^22 pairs (~400 MB in Python) still allows every (Ly, LQ) up to 2800.
constexpr int64_t max_monomials = int64_t{1} << 22;

// r(i) = LQ − w·i, wrapping in 32 bits as the bound is defined.
int32_t bound(int32_t LQ, int32_t w, int64_t i) {
    return sub32(LQ, mul32(w, static_cast<int32_t>(i)));
}

// The first i' >= i, i' <= Ly, with r(i') >= 0, or Ly + 1. Runs of negative r are jumped over
// in one step instead of walked: with Ly near 2^31 and every r < 0 the walk alone would take
// seconds. Read as unsigned, r moves by −w modulo 2^32 and is negative while in [2^31, 2^32),
// so the length of such a run is one division.
int64_t next_row(int64_t i, int64_t Ly, int32_t LQ, int32_t w) {
    if (i > Ly) return Ly + 1;
    const int64_t u = static_cast<uint32_t>(bound(LQ, w, i));
    const int64_t half = int64_t{1} << 31;
    if (u < half) return i;
    if (w == 0) return Ly + 1;  // r never changes
    int64_t steps;
    if (w > 0) {
        steps = (u - half) / w + 1;  // down by w until below 2^31
    } else {
        const int64_t W = -int64_t{w};
        steps = ((int64_t{1} << 32) - u + W - 1) / W;  // up by |w| until past 2^32
    }
    return i + steps > Ly ? Ly + 1 : i + steps;
}

}  // namespace

// Rows whose bounds r, r − w, r − 2w, … stay in [0, 2^31) form an arithmetic run, summed in one
// step; the negative runs between them are jumped by next_row. So the cost is one step per run,
// about Ly·|w| / 2^32 + 1, and the total (at most 2^31 rows of at most 2^31) fits in 64 bits.
int64_t monomial_count(int32_t Ly, int32_t LQ, int32_t w) {
    constexpr int64_t top = (int64_t{1} << 31) - 1;
    uint64_t count = 0;
    for (int64_t i = next_row(0, Ly, LQ, w); i <= Ly;) {
        const int64_t r = bound(LQ, w, i);
        int64_t len = int64_t{Ly} - i + 1;
        if (w > 0) len = std::min(len, r / w + 1);
        if (w < 0) len = std::min(len, (top - r) / -int64_t{w} + 1);
        // Σ_{q < len} (r + 1 − w·q) = len·(2(r + 1) − w·(len − 1)) / 2, the product below 2^64
        const auto twice_mean = static_cast<uint64_t>(2 * (r + 1) - int64_t{w} * (len - 1));
        count += static_cast<uint64_t>(len) * twice_mean / 2;
        i = next_row(i + len, Ly, LQ, w);
    }
    return static_cast<int64_t>(count);
}

MonomialList monomial_list(int32_t Ly, int32_t LQ, int32_t w) {
    int64_t count = 0;  // every visited row adds at least one, so this loop is bounded too
    for (int64_t i = next_row(0, Ly, LQ, w); i <= Ly; i = next_row(i + 1, Ly, LQ, w)) {
        count += int64_t{bound(LQ, w, i)} + 1;
        if (count > max_monomials) throw std::bad_alloc();
    }
    MonomialList out;
    out.reserve(checked_size(count));
    for (int64_t i = next_row(0, Ly, LQ, w); i <= Ly; i = next_row(i + 1, Ly, LQ, w)) {
        const int32_t r = bound(LQ, w, i);
        for (int32_t j = 0; j <= r; ++j) out.emplace_back(j, static_cast<int32_t>(i));
    }
    return out;
}

}  // namespace rsl
