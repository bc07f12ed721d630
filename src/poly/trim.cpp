#include <algorithm>

#include "poly/poly.hpp"

namespace rsl {

// Zero means the whole integer 0: a coefficient of 256 is kept as non-zero.
Poly poly_trim(Poly p) {
    while (p.size() > 1 && p.back() == 0) p.pop_back();
    if (p.empty()) p.push_back(0);
    return p;
}

int32_t poly_deg(const Poly& p) {
    auto d = static_cast<int32_t>(p.size()) - 1;
    while (d >= 0 && p[static_cast<size_t>(d)] == 0) --d;
    return d;
}

bool poly_is_zero(const Poly& p) { return p.size() == 1 && p[0] == 0; }

bool poly_all_zero(const Poly& p) {
    return std::all_of(p.begin(), p.end(), [](int32_t c) { return c == 0; });
}

}  // namespace rsl
