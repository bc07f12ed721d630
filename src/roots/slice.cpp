// What both finders share: the roots of Q(0, y), and the final repeat removal.
#include <algorithm>
#include <set>

#include "gf/alpha_powers.hpp"
#include "roots/roots.hpp"

namespace rsl {

Poly constant_slice(const BiPoly& Q) {
    Poly c(Q.size(), 0);
    for (size_t j = 0; j < Q.size(); ++j)
        if (!Q[j].empty()) c[j] = Q[j][0];
    return c;
}

// Every element is tried: 0 through c_0, the others α^l, l < q1, all at once by the
// evaluation kernel at consecutive powers of α (a Chien search), then put in ascending order.
// Zero top coefficients change no sum, and a linear or constant slice is solved at once.
std::vector<int32_t> slice_roots(const Poly& c, const Field& F) {
    const auto at = [&c](size_t j) { return static_cast<uint8_t>(c[j]); };
    size_t d = c.size();
    while (d > 0 && at(d - 1) == 0) --d;
    std::vector<int32_t> roots;
    if (d == 1) return roots;  // a non-zero constant
    if (d == 2) {
        roots.push_back(F.div(at(0), at(1)));
        return roots;
    }
    if (d == 0) {  // the zero slice: every element
        for (int a = 0; a < static_cast<int>(F.size); ++a) roots.push_back(a);
        return roots;
    }
    std::vector<uint8_t> coef(d), value(F.q1);
    for (size_t j = 0; j < d; ++j) coef[j] = at(j);
    eval_alpha_powers(coef.data(), d, 0, F.q1, value.data(), F);
    if (coef[0] == 0) roots.push_back(0);
    for (uint32_t l = 0; l < F.q1; ++l)
        if (value[l] == 0) roots.push_back(F.pow[l]);
    std::sort(roots.begin(), roots.end());
    return roots;
}

std::vector<Poly> series_without_repeats(std::vector<Poly> series) {
    std::set<Poly> seen;
    std::vector<Poly> kept;
    for (auto& s : series)
        if (seen.insert(s).second) kept.push_back(std::move(s));
    return kept;
}

}  // namespace rsl
