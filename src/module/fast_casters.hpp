// Conversions for the types that carry bulk data across the boundary: int lists (Poly, words,
// vectors), lists of them (Matrix, BiPoly, candidate lists), monomial lists and flag lists.
//
// pybind11's generic casters take every integer through the full protocol (__index__, __int__,
// overflow retries) and an iterator, some 15 ns each; a 2000 × 2000 matrix spends far longer
// crossing the boundary than being eliminated. Callers almost always pass exact lists or
// tuples of exact ints, or numpy integer arrays, and for those a conversion is a plain read.
//
// Each fast load is a pure attempt: it runs no Python code and changes nothing, and on anything
// it does not recognise (a subclass, an int past 32 bits, a float array, a generator) it gives
// up, and the generic caster converts the same object from the start. So what is accepted, what
// is refused and every error stay exactly those of the generic caster.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "decoder/entry.hpp"
#include "interp/interp.hpp"

namespace rsl::boundary {

namespace py = pybind11;

using Ints = std::vector<int32_t>;
using IntRows = std::vector<Ints>;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;
using Flags = std::vector<bool>;

// The size check of the standard containers, with the message of the module's own length errors.
template <class V>
void resize_checked(V& v, Py_ssize_t n) {
    if (static_cast<std::size_t>(n) > v.max_size()) throw std::length_error("vector too long");
    v.resize(static_cast<std::size_t>(n));
}

// ---- reading ---------------------------------------------------------------------------------

// An exact int in the signed 32-bit range (the generic caster refuses the others).
inline bool exact_int32(PyObject* o, int32_t& out) {
    if (!PyLong_CheckExact(o)) return false;
    const auto* l = reinterpret_cast<PyLongObject*>(o);
    if (PyUnstable_Long_IsCompact(l)) {  // one digit: |v| < 2^30
        out = static_cast<int32_t>(PyUnstable_Long_CompactValue(l));
        return true;
    }
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow != 0 || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

inline bool is_list_or_tuple(PyObject* o) { return PyList_CheckExact(o) || PyTuple_CheckExact(o); }

// Exactly numpy's array type: its subclasses (masked arrays, matrices) iterate differently.
inline bool is_ndarray(PyObject* o) {
    return std::strcmp(Py_TYPE(o)->tp_name, "numpy.ndarray") == 0;
}

// A numpy array held through the buffer protocol, when its entries are integers of native byte
// order; `ok` is false for anything else (floats, objects, records, a failed export).
class IntArray {
public:
    explicit IntArray(PyObject* o) {
        if (PyObject_GetBuffer(o, &view_, PyBUF_RECORDS_RO) != 0) {
            PyErr_Clear();
            return;
        }
        held_ = true;
        const char* f = view_.format ? view_.format : "B";
        if (*f == '@' || *f == '=' || (*f == '<' && std::endian::native == std::endian::little))
            ++f;
        if (f[0] == '\0' || f[1] != '\0' || std::strchr("bhilqnBHILQN?", f[0]) == nullptr) return;
        kind_ = f[0];
        ok_ = view_.itemsize == 1 || view_.itemsize == 2 || view_.itemsize == 4 ||
              view_.itemsize == 8;
    }
    ~IntArray() {
        if (held_) PyBuffer_Release(&view_);
    }
    IntArray(const IntArray&) = delete;
    IntArray& operator=(const IntArray&) = delete;

    bool ok() const { return ok_; }
    bool is_bool() const { return kind_ == '?'; }
    int ndim() const { return view_.ndim; }
    Py_ssize_t shape(int d) const { return view_.shape[d]; }

    // Row i (or the whole array when 1-D) into out, each entry f(value); false when f refuses one.
    template <class F>
    bool read_row(Py_ssize_t i, F&& f) const {
        const char* p = static_cast<const char*>(view_.buf);
        const int last = view_.ndim - 1;
        if (last == 1) p += i * view_.strides[0];
        const Py_ssize_t n = view_.shape[last], step = view_.strides[last];
        const bool is_signed = kind_ >= 'a' && kind_ <= 'z';
        switch (view_.itemsize * (is_signed ? -1 : 1)) {
            case -1: return read<int8_t>(p, n, step, f);
            case -2: return read<int16_t>(p, n, step, f);
            case -4: return read<int32_t>(p, n, step, f);
            case -8: return read<int64_t>(p, n, step, f);
            case 1: return read<uint8_t>(p, n, step, f);
            case 2: return read<uint16_t>(p, n, step, f);
            case 4: return read<uint32_t>(p, n, step, f);
            default: return read<uint64_t>(p, n, step, f);
        }
    }

private:
    template <class T, class F>
    static bool read(const char* p, Py_ssize_t n, Py_ssize_t step, F& f) {
        for (Py_ssize_t j = 0; j < n; ++j) {
            T v;
            std::memcpy(&v, p + j * step, sizeof v);  // numpy arrays need not be aligned
            if (!f(j, v)) return false;
        }
        return true;
    }

    Py_buffer view_{};
    bool held_ = false, ok_ = false;
    char kind_ = 0;
};

// Integer entries into out; an entry outside the signed 32-bit range is refused.
inline bool ints_from_array(const IntArray& a, Py_ssize_t row, Ints& out) {
    if (a.is_bool()) return false;  // a bool's byte need not be 0 or 1; it reads as True or False
    resize_checked(out, a.shape(a.ndim() - 1));
    return a.read_row(row, [&](Py_ssize_t j, auto v) {
        if (!std::in_range<int32_t>(v)) return false;
        out[static_cast<std::size_t>(j)] = static_cast<int32_t>(v);
        return true;
    });
}

// Each item of a list or tuple into out's entry of the same index, by load(item, entry); stops
// at the first item load refuses.
template <class Out, class Load>
bool load_items(PyObject* o, Out& out, Load load) {
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(o);
    PyObject** items = PySequence_Fast_ITEMS(o);
    resize_checked(out, n);
    for (Py_ssize_t i = 0; i < n; ++i)
        if (!load(items[i], out[static_cast<std::size_t>(i)])) return false;
    return true;
}

inline bool load_ints(PyObject* o, Ints& out) {
    if (is_list_or_tuple(o))
        return load_items(o, out, [](PyObject* x, int32_t& v) { return exact_int32(x, v); });
    if (!is_ndarray(o)) return false;
    const IntArray a(o);
    return a.ok() && a.ndim() == 1 && ints_from_array(a, 0, out);
}

inline bool load_int_rows(PyObject* o, IntRows& out) {
    if (is_list_or_tuple(o))
        return load_items(o, out, [](PyObject* x, Ints& row) { return load_ints(x, row); });
    if (!is_ndarray(o)) return false;
    const IntArray a(o);
    if (!a.ok() || a.ndim() != 2) return false;
    resize_checked(out, a.shape(0));
    for (Py_ssize_t i = 0; i < a.shape(0); ++i)
        if (!ints_from_array(a, i, out[static_cast<std::size_t>(i)])) return false;
    return true;
}

inline bool load_pairs(PyObject* o, Pairs& out) {
    Ints flat;
    if (is_list_or_tuple(o))
        return load_items(o, out, [](PyObject* p, auto& pair) {
            if (!is_list_or_tuple(p) || PySequence_Fast_GET_SIZE(p) != 2) return false;
            auto& [X, Y] = pair;
            return exact_int32(PySequence_Fast_ITEMS(p)[0], X) &&
                   exact_int32(PySequence_Fast_ITEMS(p)[1], Y);
        });
    if (!is_ndarray(o)) return false;
    const IntArray a(o);
    if (!a.ok() || a.ndim() != 2 || a.shape(1) != 2) return false;
    resize_checked(out, a.shape(0));
    for (Py_ssize_t i = 0; i < a.shape(0); ++i) {
        if (!ints_from_array(a, i, flat)) return false;
        out[static_cast<std::size_t>(i)] = {flat[0], flat[1]};
    }
    return true;
}

// True and False, or exact ints read by their truth, as the generic caster reads them.
inline bool load_flags(PyObject* o, Flags& out) {
    if (is_list_or_tuple(o))
        return load_items(o, out, [](PyObject* f, auto&& flag) {
            if (f == Py_True || f == Py_False)
                flag = f == Py_True;
            else if (PyLong_CheckExact(f))  // its truth never fails
                flag = PyObject_IsTrue(f) == 1;
            else
                return false;
            return true;
        });
    if (!is_ndarray(o)) return false;
    const IntArray a(o);
    if (!a.ok() || a.ndim() != 1) return false;
    resize_checked(out, a.shape(0));
    return a.read_row(0, [&](Py_ssize_t j, auto v) {
        out[static_cast<std::size_t>(j)] = v != 0;
        return true;
    });
}

// ---- building --------------------------------------------------------------------------------

// Field elements are nearly every value that goes out: hand out the interpreter's own small ints.
inline PyObject* new_int(int32_t v) {
    static PyObject* const* const small = [] {
        static PyObject* table[256];
        for (int i = 0; i < 256; ++i) table[i] = PyLong_FromLong(i);  // immortal, never fails
        return table;
    }();
    if (static_cast<uint32_t>(v) < 256) return Py_NewRef(small[v]);
    return PyLong_FromLong(v);
}

inline py::handle ints_to_list(const Ints& v) {
    py::list l(v.size());  // fails as the generic caster fails: "Could not allocate list object!"
    PyObject* raw = l.ptr();
    for (std::size_t i = 0; i < v.size(); ++i) {
        PyObject* x = new_int(v[i]);
        if (x == nullptr) return {};
        PyList_SET_ITEM(raw, static_cast<Py_ssize_t>(i), x);
    }
    return l.release();
}

inline py::handle rows_to_list(const IntRows& rows) {
    py::list l(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const py::handle row = ints_to_list(rows[i]);
        if (!row) return {};
        PyList_SET_ITEM(l.ptr(), static_cast<Py_ssize_t>(i), row.ptr());
    }
    return l.release();
}

inline py::handle pairs_to_list(const Pairs& pairs) {
    py::list l(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        py::object X = py::reinterpret_steal<py::object>(new_int(pairs[i].first));
        py::object Y = py::reinterpret_steal<py::object>(new_int(pairs[i].second));
        if (!X || !Y) return {};
        py::tuple t(2);
        PyTuple_SET_ITEM(t.ptr(), 0, X.release().ptr());
        PyTuple_SET_ITEM(t.ptr(), 1, Y.release().ptr());
        PyList_SET_ITEM(l.ptr(), static_cast<Py_ssize_t>(i), t.release().ptr());
    }
    return l.release();
}

// The interpolation matrix goes out straight from the bytes the kernel builds it in: rows of
// int32 in between would be 16 MB more to write, fault in and free for a (71, 30) decode, as
// much as building the lists themselves.
struct ByteRows {
    ByteMatrix M;
};

inline ByteRows build_interp_rows(const Ints& xs, const Ints& ys, const Flags& at_infinity,
                                  int32_t m, const Pairs& monomials, int32_t Ly) {
    return {entry::build_interp(xs, ys, at_infinity, m, monomials, Ly)};
}

inline py::handle byte_rows_to_list(const ByteRows& rows) {
    const ByteMatrix& M = rows.M;
    py::list l(M.rows);
    for (std::size_t i = 0; i < M.rows; ++i) {
        py::list row(M.cols);
        const uint8_t* a = M.a.data() + i * M.cols;
        for (std::size_t j = 0; j < M.cols; ++j)
            PyList_SET_ITEM(row.ptr(), static_cast<Py_ssize_t>(j), new_int(a[j]));
        PyList_SET_ITEM(l.ptr(), static_cast<Py_ssize_t>(i), row.release().ptr());
    }
    return l.release();
}

// A generic list caster with a fast load in front and a fast builder for results. It keeps the
// generic caster's name, so the signatures in docstrings read as before.
template <class Type, class Element, bool (*load_fast)(PyObject*, Type&),
          py::handle (*to_list)(const Type&)>
struct FastListCaster : py::detail::list_caster<Type, Element> {
    bool load(py::handle src, bool convert) {
        return load_fast(src.ptr(), this->value) ||
               py::detail::list_caster<Type, Element>::load(src, convert);
    }
    static py::handle cast(const Type& src, py::return_value_policy, py::handle) {
        return to_list(src);
    }
};

// Flags only come in.
struct FlagsCaster : py::detail::list_caster<Flags, bool> {
    bool load(py::handle src, bool convert) {
        return load_flags(src.ptr(), value) ||
               py::detail::list_caster<Flags, bool>::load(src, convert);
    }
};

}  // namespace rsl::boundary

namespace pybind11::detail {

template <>
struct type_caster<rsl::boundary::Ints>
    : rsl::boundary::FastListCaster<rsl::boundary::Ints, int32_t, rsl::boundary::load_ints,
                                    rsl::boundary::ints_to_list> {};

template <>
struct type_caster<rsl::boundary::IntRows>
    : rsl::boundary::FastListCaster<rsl::boundary::IntRows, rsl::boundary::Ints,
                                    rsl::boundary::load_int_rows, rsl::boundary::rows_to_list> {};

template <>
struct type_caster<rsl::boundary::Pairs>
    : rsl::boundary::FastListCaster<rsl::boundary::Pairs, std::pair<int32_t, int32_t>,
                                    rsl::boundary::load_pairs, rsl::boundary::pairs_to_list> {};

template <>
struct type_caster<rsl::boundary::Flags> : rsl::boundary::FlagsCaster {};

// Result only: annotated as the list of int lists it becomes.
template <>
struct type_caster<rsl::boundary::ByteRows> {
    static constexpr auto name = make_caster<rsl::boundary::IntRows>::name;
    static handle cast(const rsl::boundary::ByteRows& src, return_value_policy, handle) {
        return rsl::boundary::byte_rows_to_list(src);
    }
};

}  // namespace pybind11::detail
