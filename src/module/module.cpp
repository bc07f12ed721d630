// The rsl_engine extension: the function registry and nothing else. pybind11 converts the
// arguments into fresh native values, one kernel runs, and its result is converted back.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "gf/gf.hpp"
#include "poly/poly.hpp"

namespace py = pybind11;

PYBIND11_MODULE(rsl_engine, m) {
    rsl::gf_init_tables();  // before any function that reads the tables can exist
    m.doc() = "C++ backend for GF(2^8) Wu list decoder (hot-path acceleration)";

    // Registry, in the order Python sees it.
    m.def("pmul", &rsl::poly_mul, "Polynomial multiply over GF(2^8)");
    m.def("peval", &rsl::poly_eval, "Polynomial evaluate over GF(2^8)");
}
