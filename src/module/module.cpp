// The rsl_engine extension: the function registry and nothing else. pybind11 converts the
// arguments into fresh native values, one entry point (decoder/entry.hpp) makes field elements
// and sizes of them and runs its kernel, and the result is converted back.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/cpu.hpp"
#include "common/interrupt.hpp"
#include "decoder/entry.hpp"
#include "fast_casters.hpp"
#include "gf/gf.hpp"

namespace py = pybind11;

namespace {

// Kernels ask every millisecond or so of work; a pending Ctrl-C runs Python's handler, which
// leaves KeyboardInterrupt set, and the kernel unwinds with rsl::Interrupted.
bool signal_pending() { return PyErr_CheckSignals() != 0; }

// Every call, for its duration on the calling thread (which holds the interpreter lock).
struct Interruptible {
    rsl::InterruptScope scope{&signal_pending};
};
using interruptible = py::call_guard<Interruptible>;

// Interrupted: the handler's exception is already set. A length error, whichever container
// or converter raised it, reads the same in every build.
void translate(std::exception_ptr p) {
    try {
        std::rethrow_exception(p);
    } catch (const rsl::Interrupted&) {
        if (PyErr_Occurred() == nullptr) PyErr_SetNone(PyExc_KeyboardInterrupt);
    } catch (const std::length_error&) {
        PyErr_SetString(PyExc_ValueError, "vector too long");
    }
}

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
    // RSL_ISA forces the kernels' instruction set; one this CPU lacks stops the import.
    if (const char* isa = std::getenv("RSL_ISA"))
        if (const std::string why = rsl::choose_isa(isa); !why.empty())
            throw py::import_error("RSL_ISA=" + std::string(isa) + ": " + why);
    rsl::gf_init_tables();  // before any function that reads the tables can exist
    m.doc() = "C++ backend for GF(2^8) Wu list decoder (hot-path acceleration)";
    // Local: the translation is of this module's own calls; a global one would also rewrite
    // the length errors of every other pybind11 module in the process (rsl._native's cost
    // messages among them) as "vector too long".
    py::register_local_exception_translator(&translate);

    // Registry, in the order Python sees it.
    m.def("pmul", &rsl::entry::pmul, "Polynomial multiply over GF(2^8)", interruptible());
    m.def("peval", &rsl::entry::peval, "Polynomial evaluate over GF(2^8)", interruptible());
    m.def("berlekamp_massey", &rsl::entry::berlekamp_massey, "Berlekamp-Massey over GF(2^8)",
          interruptible());
    m.def("build_interp", &rsl::boundary::build_interp_rows,
          "Build interpolation matrix (the #1 hotspot)",
          interruptible());
    m.def("nullspace", &rsl::entry::nullspace, "Nullspace via GF(2^8) Gaussian elimination",
          interruptible());
    m.def("chien_search", &rsl::entry::chien_search, "Chien search for error positions",
          interruptible());
    m.def("hensel_series", &rsl::entry::hensel_series, "Hensel lifting for power series roots",
          py::arg("Q"), py::arg("K"), py::arg("max_roots") = 64, interruptible());
    m.def("rr_series", &rsl::entry::rr_series, "RR series (DFS fallback root finder)",
          py::arg("Q"), py::arg("K"), py::arg("max_br") = 256, interruptible());
    m.def("monomial_list", &rsl::entry::monomial_list, "Build monomial support list",
          interruptible());
    m.def("vec_to_Q", &rsl::entry::vec_to_Q, "Reconstruct Q polynomial from nullspace vector",
          interruptible());
    m.def(
        "wu_params",
        [](int32_t n, int32_t k, int32_t L_Lam, int32_t L_B, int32_t t) {
            return params_dict(rsl::entry::wu_params(n, k, L_Lam, L_B, t));
        },
        "Compute Wu decoder parameters", py::arg("n"), py::arg("k"), py::arg("L_Lam"),
        py::arg("L_B"), py::arg("t") = -1, interruptible());
    m.def("recover_from_series", &rsl::entry::recover_from_series,
          "Recover message candidates from power series", interruptible());
    m.def("wu_decode", &rsl::entry::wu_decode, "Full Wu list decode over GF(2^8)", py::arg("n"),
          py::arg("k"), py::arg("received"), py::arg("t_target") = -1, interruptible());
    m.def("rs_syndromes", &rsl::entry::rs_syndromes, "Compute RS syndromes", interruptible());
}
