// The rsl_engine extension: the function registry and nothing else. pybind11 converts the
// arguments into fresh native values, one kernel runs, and its result is converted back.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "module/fast_casters.hpp"

#include "decoder/params.hpp"
#include "decoder/decoder.hpp"
#include "decoder/recover.hpp"
#include "gf/gf.hpp"
#include "interp/interp.hpp"
#include "poly/classical.hpp"
#include "poly/poly.hpp"
#include "roots/roots.hpp"

namespace py = pybind11;

namespace {

py::dict params_dict(const rsl::WuParams& P) {
    py::dict d;  // callers read the keys in this order
    d["t"] = P.t;
    d["t0"] = P.t0;
    d["m"] = P.m;
    d["Ly"] = P.Ly;
    d["LQ"] = P.LQ;
    d["w"] = P.w;
    d["Ls"] = P.Ls;
    d["L_xB"] = P.L_xB;
    d["ok"] = P.ok;
    return d;
}

}  // namespace

PYBIND11_MODULE(rsl_engine, m) {
    rsl::gf_init_tables();  // before any function that reads the tables can exist
    m.doc() = "C++ backend for GF(2^8) Wu list decoder (hot-path acceleration)";

    // Registry, in the order Python sees it.
    m.def("pmul", &rsl::poly_mul, "Polynomial multiply over GF(2^8)");
    m.def("peval", &rsl::poly_eval, "Polynomial evaluate over GF(2^8)");
    m.def("berlekamp_massey", &rsl::berlekamp_massey, "Berlekamp-Massey over GF(2^8)");
    m.def("build_interp", &rsl::boundary::build_interp_rows, "Build interpolation matrix (the #1 hotspot)");
    m.def("nullspace", &rsl::nullspace, "Nullspace via GF(2^8) Gaussian elimination");
    m.def("chien_search", &rsl::chien_search, "Chien search for error positions");
    m.def("hensel_series", &rsl::hensel_series, "Hensel lifting for power series roots",
          py::arg("Q"), py::arg("K"), py::arg("max_roots") = 64);
    m.def("rr_series", &rsl::rr_series, "RR series (DFS fallback root finder)",
          py::arg("Q"), py::arg("K"), py::arg("max_br") = 256);
    m.def("monomial_list", &rsl::monomial_list, "Build monomial support list");
    m.def("vec_to_Q", &rsl::vec_to_Q, "Reconstruct Q polynomial from nullspace vector");
    m.def(
        "wu_params",
        [](int32_t n, int32_t k, int32_t L_Lam, int32_t L_B, int32_t t) {
            return params_dict(rsl::wu_params(n, k, L_Lam, L_B, t));
        },
        "Compute Wu decoder parameters", py::arg("n"), py::arg("k"), py::arg("L_Lam"),
        py::arg("L_B"), py::arg("t") = -1);
    m.def("recover_from_series", &rsl::recover_from_series,
          "Recover message candidates from power series");
    m.def("wu_decode", &rsl::wu_decode, "Full Wu list decode over GF(2^8)", py::arg("n"),
          py::arg("k"), py::arg("received"), py::arg("t_target") = -1);
    m.def("rs_syndromes", &rsl::rs_syndromes, "Compute RS syndromes");
}
