// Every line a decode writes to debug.txt, in the order a decode can write them. Each function
// returns one whole record, newline included; trace_append writes them in groups.
//
// Legend: Lam (Λ) the error locator, L_xB = deg(x·B), t the radius, max_c the number of
// equations, nu the number of monomials, Ns the nullspace basis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "poly/poly.hpp"

namespace rsl::trace {

// Every call, at entry.
inline std::string called(int32_t n, int32_t k, int32_t t_target) {
    return "wu_decode_cpp called with n=" + std::to_string(n) + ", k=" + std::to_string(k) +
           ", t_target=" + std::to_string(t_target) + "\n";
}

// The list path's parameters; ok is the first parameter computation's verdict.
inline std::string parameters(int32_t t, int32_t L_Lam, int32_t L_xB, bool ok) {
    return "t=" + std::to_string(t) + ", L_Lam=" + std::to_string(L_Lam) +
           ", L_xB=" + std::to_string(L_xB) + ", ok=" + std::to_string(int{ok}) + "\n";
}

// The size of the interpolation system, before the limits decide.
inline std::string system_size(int32_t max_c, int64_t nu) {
    return "max_c = " + std::to_string(max_c) + ", nu = " + std::to_string(nu) + "\n";
}

// The nullspace found: rows counts the matrix's rows before the zero ones are dropped.
inline std::string nullspace(std::size_t rows, int32_t max_c, std::size_t nu, std::size_t dim) {
    return "rows: " + std::to_string(rows) + ", max_c: " + std::to_string(max_c) +
           ", nu: " + std::to_string(nu) + ", Ns.size(): " + std::to_string(dim) + "\n";
}

// Per interpolation polynomial tried: how many series roots it has.
inline std::string series_count(std::size_t count) {
    return "slist size: " + std::to_string(count) + "\n";
}

// Per series, before its recovery: every coefficient, each followed by a blank.
inline std::string series(const Poly& s) {
    std::string line = "Recover called with series: ";
    for (const int32_t c : s) line += std::to_string(c) + " ";
    return line + "\n";
}

// Per series, after its recovery.
inline std::string recovered(std::size_t count) {
    return "recover_from_series returned " + std::to_string(count) + " cands\n";
}

}  // namespace rsl::trace
