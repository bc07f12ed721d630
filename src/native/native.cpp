// rsl._native: byte arrays in, the batch functions of the core, byte arrays out. rsl.code
// checks and converts what users pass; the checks here only keep direct callers from reading
// or writing outside a buffer.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "batch/batch.hpp"
#include "batch/chase.hpp"
#include "batch/kv.hpp"
#include "batch/osd.hpp"
#include "batch/stochastic.hpp"
#include "common/cpu.hpp"
#include "decoder/entry.hpp"
#include "decoder/list_complete.hpp"
#include "gf/field.hpp"
#include "gf/gf.hpp"
#include "interp/interp.hpp"
#include "poly/encode.hpp"
#include "released.hpp"

namespace py = pybind11;

namespace {

using Bytes = py::array_t<uint8_t>;

using rsl_native::run_released;

// A C-contiguous (count, width) array of uint8; anything else is refused, never converted.
std::size_t rows_of(const py::buffer_info& b, int32_t width, const char* what) {
    if (b.format != py::format_descriptor<uint8_t>::format() || b.itemsize != 1)
        throw py::type_error(std::string(what) + " must be a uint8 array");
    if (b.ndim != 2 || b.shape[1] != width)
        throw py::value_error(std::string(what) + " must have shape (count, " +
                              std::to_string(width) + ")");
    if (b.shape[0] > 0 && ((b.shape[0] > 1 && b.strides[0] != width) || b.strides[1] != 1))
        throw py::value_error(std::string(what) + " must be C-contiguous");
    return static_cast<std::size_t>(b.shape[0]);
}

// The field of a prim keyword: an int naming a primitive polynomial of degree 3 to 8.
const rsl::Field& field_of(const py::object& prim) {
    if (!py::isinstance<py::int_>(prim)) throw py::type_error("prim must be an int");
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(prim.ptr(), &overflow);
    if (overflow != 0)
        throw py::value_error("prim must be a polynomial of degree 3 to 8 (0x8..0x1ff)");
    return rsl::field_for(v);
}

// The code (n, k) checked as the batch functions take it, in the field of prim, where n is at
// most 2^m − 1: past it two positions would share a locator.
const rsl::Field& code_field(int32_t n, int32_t k, const py::object& prim) {
    rsl::entry::check_batch_code(n, k);
    const rsl::Field& F = field_of(prim);
    if (static_cast<uint32_t>(n) > F.q1)
        throw py::value_error("need n <= 2^" + std::to_string(F.m) + " - 1 = " +
                              std::to_string(F.q1) + " in the field of prim, got n=" +
                              std::to_string(n));
    return F;
}

// The kernels index 2^m-entry tables by symbol: a byte from 2^m on is refused before any work.
void check_symbols(const uint8_t* p, std::size_t rows, std::size_t width, const rsl::Field& F,
                   const char* what) {
    if (F.size == 256) return;
    for (std::size_t i = 0; i < rows * width; ++i)
        if (p[i] >= F.size)
            throw py::value_error(std::string(what) + " must hold symbols below 2^" +
                                  std::to_string(F.m) + " = " + std::to_string(F.size) +
                                  ", got " + std::to_string(p[i]) + " at row " +
                                  std::to_string(i / width) + ", column " +
                                  std::to_string(i % width));
}

// The count × n erasure flags, or null without them; view keeps the buffer while it is read.
const uint8_t* erasure_flags(const std::optional<py::buffer>& erased, int32_t n,
                             std::size_t count, py::buffer_info& view) {
    if (!erased) return nullptr;
    view = erased->request();
    if (rows_of(view, n, "erased") != count)
        throw py::value_error("erased must have one row per word");
    return static_cast<const uint8_t*>(view.ptr);
}

// The caller's convention of encode and decode_classical: symbol tables, per position (n, 2^m)
// or one for all (2^m,), each row a bijection (a symbol of the caller's past 2^m - 1 would
// index outside a row, and one the tables do not reach would be lost), the order, the
// interleaving depth and the generator's first root α^fcr.
struct Convention {
    std::optional<py::buffer> symbols_in, symbols_out;
    bool reverse = false;
    int32_t interleave = 1;
    py::object fcr;
};

// shared: whether the table is one row (2^m,) for every position.
const uint8_t* symbol_table(const std::optional<py::buffer>& table, int32_t n,
                            const rsl::Field& F, const char* what, py::buffer_info& view,
                            bool& shared) {
    if (!table) return nullptr;
    view = table->request();
    const auto q = static_cast<py::ssize_t>(F.size);
    if (view.format != py::format_descriptor<uint8_t>::format() || view.itemsize != 1)
        throw py::type_error(std::string(what) + " must be a uint8 array");
    const bool one_row = view.ndim == 1 && view.shape[0] == q;
    if (!one_row && (view.ndim != 2 || view.shape[0] != n || view.shape[1] != q))
        throw py::value_error(std::string(what) + " must have shape (n, 2^m) = (" +
                              std::to_string(n) + ", " + std::to_string(q) + ") or (2^m,) = (" +
                              std::to_string(q) + ",)");
    shared = one_row;
    if ((!one_row && n > 1 && view.strides[0] != q) || view.strides[view.ndim - 1] != 1)
        throw py::value_error(std::string(what) + " must be C-contiguous");
    const auto* p = static_cast<const uint8_t*>(view.ptr);
    for (int32_t i = 0; i < (one_row ? 1 : n); ++i) {
        bool seen[256] = {};
        for (py::ssize_t s = 0; s < q; ++s) {
            const uint8_t v = p[i * q + s];
            if (v >= q || seen[v])
                throw py::value_error(std::string(what) + " row " + std::to_string(i) +
                                      " is not a bijection of 0.." + std::to_string(q - 1));
            seen[v] = true;
        }
    }
    return p;
}

// fcr of a generator with the roots α^(fcr+j): an int below the order q1 of α.
uint32_t first_root(const py::object& fcr, const rsl::Field& F) {
    if (!py::isinstance<py::int_>(fcr) || py::isinstance<py::bool_>(fcr))
        throw py::type_error("fcr must be an int");
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(fcr.ptr(), &overflow);
    if (overflow != 0 || v < 0 || v >= static_cast<long long>(F.q1))
        throw py::value_error("fcr must be in 0.." + std::to_string(F.q1 - 1) + " for GF(2^" +
                              std::to_string(F.m) + "), got " +
                              py::str(fcr).cast<std::string>().substr(0, 40));
    return static_cast<uint32_t>(v);
}

// The map of a convention; views keep its tables while they are read.
rsl::SymbolMap symbol_map(const Convention& c, int32_t n, const rsl::Field& F,
                          py::buffer_info& in_view, py::buffer_info& out_view) {
    if (c.interleave < 1 || c.interleave > 255)
        throw py::value_error("interleave must be in 1..255, got " +
                              std::to_string(c.interleave));
    rsl::SymbolMap map;
    bool shared_in = false, shared_out = false;
    map.in = symbol_table(c.symbols_in, n, F, "symbols_in", in_view, shared_in);
    map.out = symbol_table(c.symbols_out, n, F, "symbols_out", out_view, shared_out);
    if (map.in != nullptr && map.out != nullptr && shared_in != shared_out)
        throw py::value_error("symbols_in and symbols_out must both have shape (n, 2^m) or both "
                              "(2^m,)");
    map.shared = shared_in || shared_out;
    map.reverse = c.reverse;
    map.interleave = static_cast<std::size_t>(c.interleave);
    map.fcr = first_root(c.fcr, F);
    return map;
}

Bytes encode(int32_t n, int32_t k, const py::buffer& messages, unsigned threads,
             const py::object& prim, const Convention& conv) {
    const rsl::Field& F = code_field(n, k, prim);
    py::buffer_info in_view, out_view;
    const rsl::SymbolMap map = symbol_map(conv, n, F, in_view, out_view);
    const auto I = static_cast<int32_t>(map.interleave);
    const py::buffer_info m = messages.request();
    const std::size_t blocks = rows_of(m, I * k, "messages");
    const auto* src = static_cast<const uint8_t*>(m.ptr);
    check_symbols(src, blocks, static_cast<std::size_t>(I * k), F, "messages");
    Bytes out({blocks, static_cast<std::size_t>(I * n)});
    uint8_t* dst = out.mutable_data();
    run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::encode_batch(n, k, src, blocks * map.interleave, dst, o, F, map);
    });
    return out;
}

py::tuple decode_classical(int32_t n, int32_t k, const py::buffer& words,
                           const std::optional<py::buffer>& erased, unsigned threads,
                           const py::object& prim, const Convention& conv) {
    const rsl::Field& F = code_field(n, k, prim);
    py::buffer_info in_view, out_view;
    const rsl::SymbolMap map = symbol_map(conv, n, F, in_view, out_view);
    const auto I = static_cast<int32_t>(map.interleave);
    const py::buffer_info w = words.request();
    const std::size_t blocks = rows_of(w, I * n, "words");
    const auto* src = static_cast<const uint8_t*>(w.ptr);
    check_symbols(src, blocks, static_cast<std::size_t>(I * n), F, "words");
    py::buffer_info e;
    const uint8_t* flags = erasure_flags(erased, I * n, blocks, e);
    const std::size_t count = blocks * map.interleave;
    Bytes messages({blocks, static_cast<std::size_t>(I * k)});
    py::array_t<bool> decoded(static_cast<py::ssize_t>(count));
    uint8_t* msg = messages.mutable_data();
    auto* ok = reinterpret_cast<uint8_t*>(decoded.mutable_data());
    run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::decode_classical_batch(n, k, src, flags, count, msg, ok, o, F, map);
    });
    return py::make_tuple(messages, decoded);
}

// The Chase decoder's test words of each word, decoded for errors only: (messages
// (count · (2^η − 1), k), decoded (count · (2^η − 1),)), test word t of word w in row
// w · (2^η − 1) + t − 1.
py::tuple chase_trials(int32_t n, int32_t k, const py::buffer& hard, const py::buffer& weak,
                       const py::buffer& second, unsigned threads, const py::object& prim) {
    const rsl::Field& F = code_field(n, k, prim);
    const py::buffer_info h = hard.request(), w = weak.request(), s = second.request();
    const std::size_t count = rows_of(h, n, "hard");
    if (w.ndim != 2 || w.shape[0] != static_cast<py::ssize_t>(count))
        throw py::value_error("weak must have shape (count, eta), one row per word");
    if (w.shape[1] < 1 || w.shape[1] > 16 || w.shape[1] > n)
        throw py::value_error("eta (the columns of weak) must be in 1..min(16, n)");
    const auto eta = static_cast<int32_t>(w.shape[1]);
    // numpy names int64 'l' or 'q' depending on the platform's long.
    if ((w.format != "l" && w.format != "q") || w.itemsize != 8)
        throw py::type_error("weak must be an int64 array");
    if (count > 1 && w.strides[0] != 8 * eta) throw py::value_error("weak must be C-contiguous");
    if (count > 0 && w.strides[1] != 8) throw py::value_error("weak must be C-contiguous");
    if (rows_of(s, eta, "second") != count)
        throw py::value_error("second must have one row per word");
    const auto* pos = static_cast<const int64_t*>(w.ptr);
    const auto* src = static_cast<const uint8_t*>(h.ptr);
    const auto* alt = static_cast<const uint8_t*>(s.ptr);
    check_symbols(src, count, static_cast<std::size_t>(n), F, "hard");
    check_symbols(alt, count, static_cast<std::size_t>(eta), F, "second");
    for (std::size_t i = 0; i < count; ++i) {
        const int64_t* row = pos + i * static_cast<std::size_t>(eta);
        for (int32_t j = 0; j < eta; ++j) {
            if (row[j] < 0 || row[j] >= n)
                throw py::value_error("weak positions must be in 0.." + std::to_string(n - 1));
            if (std::find(row, row + j, row[j]) != row + j)
                throw py::value_error("the weak positions of a word must be distinct");
        }
    }
    const std::size_t per = (std::size_t{1} << eta) - 1;
    Bytes messages({count * per, static_cast<std::size_t>(k)});
    py::array_t<bool> decoded(static_cast<py::ssize_t>(count * per));
    uint8_t* msg = messages.mutable_data();
    auto* ok = reinterpret_cast<uint8_t*>(decoded.mutable_data());
    run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::chase_trials_batch(n, k, src, pos, alt, count, eta, msg, ok, o, F);
    });
    return py::make_tuple(messages, decoded);
}

// A C-contiguous (count, n, 2^m) array of float64, one per word of hard; refused otherwise.
const double* cost_table(const py::buffer_info& b, int32_t n, std::size_t count,
                         const rsl::Field& F) {
    const auto q = static_cast<py::ssize_t>(F.size);
    if (b.format != py::format_descriptor<double>::format() || b.itemsize != 8)
        throw py::type_error("cost must be a float64 array");
    if (b.ndim != 3 || b.shape[0] != static_cast<py::ssize_t>(count) || b.shape[1] != n ||
        b.shape[2] != q)
        throw py::value_error("cost must have shape (count, " + std::to_string(n) + ", " +
                              std::to_string(q) + "), one table per word");
    if (count > 0 && (b.strides[2] != 8 || b.strides[1] != 8 * q ||
                      (count > 1 && b.strides[0] != 8 * q * n)))
        throw py::value_error("cost must be C-contiguous");
    return static_cast<const double*>(b.ptr);
}

// A C-contiguous (count, width) array of the given scalar type; refused otherwise.
template <class T>
const T* typed_rows(const py::buffer_info& b, std::size_t count, py::ssize_t width,
                    const char* what, const char* type) {
    if (b.format != py::format_descriptor<T>::format() || b.itemsize != sizeof(T))
        throw py::type_error(std::string(what) + " must be a " + type + " array");
    if (b.ndim != 2 || b.shape[0] != static_cast<py::ssize_t>(count) || b.shape[1] != width)
        throw py::value_error(std::string(what) + " must have shape (count, " +
                              std::to_string(width) + "), one row per word");
    if (count > 0 && width > 0 &&
        (b.strides[1] != py::ssize_t(sizeof(T)) ||
         (count > 1 && b.strides[0] != width * py::ssize_t(sizeof(T)))))
        throw py::value_error(std::string(what) + " must be C-contiguous");
    return static_cast<const T*>(b.ptr);
}

// The best candidate of each word, as the soft decoders' batch functions give it.
struct Chosen {
    Bytes messages;
    py::array_t<bool> decoded;
    py::array_t<double> distances;
    Chosen(std::size_t count, int32_t k)
        : messages({count, static_cast<std::size_t>(k)}),
          decoded(static_cast<py::ssize_t>(count)),
          distances(static_cast<py::ssize_t>(count)) {}
    uint8_t* msg() { return messages.mutable_data(); }
    uint8_t* ok() { return reinterpret_cast<uint8_t*>(decoded.mutable_data()); }
    double* dist() { return distances.mutable_data(); }
    py::tuple tuple() const { return py::make_tuple(messages, decoded, distances); }
};

// Stochastic erasure trials of each word: (messages (count, k), decoded (count,), distances
// (count,)), each word's best candidate by its cost table.
py::tuple erasure_trials(int32_t n, int32_t k, const py::buffer& hard, const py::buffer& erase,
                         const py::buffer& seeds, const py::buffer& cost, int64_t trials,
                         unsigned threads, const py::object& prim) {
    const rsl::Field& F = code_field(n, k, prim);
    if (trials < 0) throw py::value_error("trials must not be negative");
    const py::buffer_info h = hard.request(), e = erase.request(), s = seeds.request(),
                          c = cost.request();
    const std::size_t count = rows_of(h, n, "hard");
    const auto* src = static_cast<const uint8_t*>(h.ptr);
    check_symbols(src, count, static_cast<std::size_t>(n), F, "hard");
    const double* probabilities = typed_rows<double>(e, count, n, "erase", "float64");
    // numpy names uint64 'L' or 'Q' depending on the platform's long.
    if ((s.format != "L" && s.format != "Q") || s.itemsize != 8)
        throw py::type_error("seeds must be a uint64 array");
    if (s.ndim != 1 || s.shape[0] != static_cast<py::ssize_t>(count) ||
        (count > 1 && s.strides[0] != 8))
        throw py::value_error("seeds must be a contiguous array of one seed per word");
    const double* table = cost_table(c, n, count, F);
    Chosen out(count, k);
    const auto* seed = static_cast<const uint64_t*>(s.ptr);
    run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::erasure_trials_batch(n, k, src, probabilities, seed, table, count, trials,
                                  out.msg(), out.ok(), out.dist(), o, F);
    });
    return out.tuple();
}

// Koetter–Vardy decoding of each word with total multiplicity multiplicity · n:
// (messages (count, k), decoded (count,), distances (count,)).
py::tuple kv_decode(int32_t n, int32_t k, const py::buffer& hard, const py::buffer& cost,
                    int32_t multiplicity, unsigned threads, const py::object& prim) {
    const rsl::Field& F = code_field(n, k, prim);
    if (multiplicity < 1 || multiplicity > 8)
        throw py::value_error("multiplicity must be in 1..8");
    const py::buffer_info h = hard.request(), c = cost.request();
    const std::size_t count = rows_of(h, n, "hard");
    const auto* src = static_cast<const uint8_t*>(h.ptr);
    check_symbols(src, count, static_cast<std::size_t>(n), F, "hard");
    const double* table = cost_table(c, n, count, F);
    Chosen out(count, k);
    run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::kv_batch(n, k, src, table, count, multiplicity, out.msg(), out.ok(), out.dist(), o,
                      F);
    });
    return out.tuple();
}

// Ordered-statistics decoding of each word's bit LLRs llr (count, n·m) against the binary
// image's parity checks H (r, ⌈n·m/64⌉ words): (codewords (count, n), distances (count,),
// found (count,), stopped (count,)); bound (count,) or None, the distance to beat.
py::tuple osd_decode(const py::buffer& H, int32_t n, int32_t m, int32_t checks,
                     const py::buffer& llr, const std::optional<py::buffer>& bound,
                     int32_t order, int64_t window, int64_t budget, unsigned threads) {
    if (m < 1 || m > 8 || n < 1 || checks < 0 || checks >= n)
        throw py::value_error("need 1 <= m <= 8 and 0 <= checks < n");
    if (order < 0 || order > 3) throw py::value_error("order must be in 0..3");
    if (window < 0 || budget < 0) throw py::value_error("window and budget must not be negative");
    const std::size_t N = static_cast<std::size_t>(n) * static_cast<std::size_t>(m);
    const auto W = static_cast<py::ssize_t>((N + 63) / 64);
    const py::buffer_info h = H.request(), l = llr.request();
    if ((h.format != "L" && h.format != "Q") || h.itemsize != 8)
        throw py::type_error("H must be a uint64 array");
    if (h.ndim != 2 || h.shape[1] != W || h.shape[0] > static_cast<py::ssize_t>(N))
        throw py::value_error("H must have shape (r, " + std::to_string(W) + "), r <= n·m");
    const auto r = static_cast<std::size_t>(h.shape[0]);
    if (r > 0 && (h.strides[1] != 8 || (r > 1 && h.strides[0] != 8 * W)))
        throw py::value_error("H must be C-contiguous");
    const std::size_t count = l.ndim == 2 ? static_cast<std::size_t>(l.shape[0]) : 0;
    const double* values = typed_rows<double>(l, count, static_cast<py::ssize_t>(N), "llr",
                                              "float64");
    py::buffer_info b;
    const double* limits = nullptr;
    if (bound) {
        b = bound->request();
        if (b.format != py::format_descriptor<double>::format() || b.ndim != 1 ||
            b.shape[0] != static_cast<py::ssize_t>(count) || (count > 1 && b.strides[0] != 8))
            throw py::value_error("bound must be a contiguous float64 array, one per word");
        limits = static_cast<const double*>(b.ptr);
    }
    const rsl::BinaryImage code{static_cast<std::size_t>(n), static_cast<std::size_t>(m), r,
                                static_cast<const uint64_t*>(h.ptr),
                                static_cast<std::size_t>(checks)};
    const rsl::OsdSearch search{order, static_cast<std::size_t>(window),
                                static_cast<uint64_t>(budget)};
    Bytes codewords({count, static_cast<std::size_t>(n)});
    py::array_t<double> distances(static_cast<py::ssize_t>(count));
    py::array_t<bool> found(static_cast<py::ssize_t>(count)), stopped(
        static_cast<py::ssize_t>(count));
    auto* c = codewords.mutable_data();
    auto* d = distances.mutable_data();
    auto* f = reinterpret_cast<uint8_t*>(found.mutable_data());
    auto* t = reinterpret_cast<uint8_t*>(stopped.mutable_data());
    run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::osd_batch(code, values, limits, count, search, c, d, f, t, o);
    });
    return py::make_tuple(codewords, distances, found, stopped);
}

// The words (words, n, m or 2^m) of bit LLRs or symbol likelihoods a soft decoder reads, as a
// C-contiguous float64 array; refused otherwise.
rsl::SoftWords soft_words(const py::buffer_info& b, int32_t n, const rsl::Field& F,
                          std::size_t& words) {
    const auto m = static_cast<py::ssize_t>(F.m), q = static_cast<py::ssize_t>(F.size);
    if (b.format != py::format_descriptor<double>::format() || b.itemsize != 8)
        throw py::type_error("soft must be a float64 array");
    if (b.ndim != 3 || b.shape[1] != n || (b.shape[2] != m && b.shape[2] != q))
        throw py::value_error("soft must have shape (words, " + std::to_string(n) + ", " +
                              std::to_string(m) + ") of bit LLRs or (words, " +
                              std::to_string(n) + ", " + std::to_string(q) +
                              ") of symbol likelihoods");
    const py::ssize_t width = b.shape[2];
    if (b.shape[0] > 0 && (b.strides[2] != 8 || (n > 1 && b.strides[1] != 8 * width) ||
                           (b.shape[0] > 1 && b.strides[0] != 8 * width * n)))
        throw py::value_error("soft must be C-contiguous");
    words = static_cast<std::size_t>(b.shape[0]);
    return {static_cast<const double*>(b.ptr), static_cast<std::size_t>(width), nullptr, false};
}

// The soft words of s in the caller's convention: symbols_in a table per caller position (the
// soft metric reads a row per position; one row for all is not its input) and reverse; table
// keeps symbols_in's buffer while it is read.
rsl::SoftWords caller_soft(const py::buffer_info& s, int32_t n, const rsl::Field& F,
                           const std::optional<py::buffer>& symbols_in, bool reverse,
                           std::size_t& words, py::buffer_info& table) {
    rsl::SoftWords channel = soft_words(s, n, F, words);
    bool shared = false;
    channel.into = symbol_table(symbols_in, n, F, "symbols_in", table, shared);
    if (shared) throw py::value_error("symbols_in must have shape (n, 2^m)");
    channel.reverse = reverse;
    return channel;
}

// rows (count,) as the words of soft it names, each below words; refused otherwise.
const int64_t* word_rows(const py::buffer_info& r, std::size_t words, std::size_t& count) {
    // numpy names int64 'l' or 'q' depending on the platform's long.
    if ((r.format != "l" && r.format != "q") || r.itemsize != 8)
        throw py::type_error("rows must be an int64 array");
    if (r.ndim != 1) throw py::value_error("rows must be one-dimensional");
    count = static_cast<std::size_t>(r.shape[0]);
    if (count > 1 && r.strides[0] != 8) throw py::value_error("rows must be C-contiguous");
    const auto* index = static_cast<const int64_t*>(r.ptr);
    for (std::size_t i = 0; i < count; ++i)
        if (index[i] < 0 || static_cast<std::size_t>(index[i]) >= words)
            throw py::value_error("rows must name words of soft (it has " +
                                  std::to_string(words) + "), got " + std::to_string(index[i]));
    return index;
}

// The Chase decoder on the words rows of soft, in the caller's convention (symbols_in, a
// bijection per caller position, and reverse): (messages (count, k) of the computation field,
// decoded (count,), distances (count,)), each word's most likely candidate.
py::tuple chase_decode(int32_t n, int32_t k, const py::buffer& soft, const py::buffer& rows,
                       int32_t eta, unsigned threads, const py::object& prim,
                       const std::optional<py::buffer>& symbols_in, bool reverse) {
    const rsl::Field& F = code_field(n, k, prim);
    if (eta < 1 || eta > 16 || eta > n) throw py::value_error("eta must be in 1..min(16, n)");
    const py::buffer_info s = soft.request(), r = rows.request();
    std::size_t words = 0;
    py::buffer_info table;
    const rsl::SoftWords channel = caller_soft(s, n, F, symbols_in, reverse, words, table);
    std::size_t count = 0;
    const int64_t* index = word_rows(r, words, count);
    Chosen out(count, k);
    run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::chase_decode_batch(n, k, channel, index, count, eta, out.msg(), out.ok(), out.dist(),
                                o, F);
    });
    return out.tuple();
}

// For the words rows of soft and their codewords (count, n) of the computation field, in the
// caller's convention as chase_decode takes it: (distances, bounds, scales), each (count,).
py::tuple soft_bounds(int32_t n, int32_t k, const py::buffer& soft, const py::buffer& rows,
                      const py::buffer& codewords, unsigned threads, const py::object& prim,
                      const std::optional<py::buffer>& symbols_in, bool reverse) {
    const rsl::Field& F = code_field(n, k, prim);
    const py::buffer_info s = soft.request(), r = rows.request(), c = codewords.request();
    std::size_t words = 0;
    py::buffer_info table;
    const rsl::SoftWords channel = caller_soft(s, n, F, symbols_in, reverse, words, table);
    std::size_t count = 0;
    const int64_t* index = word_rows(r, words, count);
    if (rows_of(c, n, "codewords") != count)
        throw py::value_error("codewords must have one row per row of rows");
    const auto* cw = static_cast<const uint8_t*>(c.ptr);
    check_symbols(cw, count, static_cast<std::size_t>(n), F, "codewords");
    py::array_t<double> distances(static_cast<py::ssize_t>(count)),
        bounds(static_cast<py::ssize_t>(count)), scales(static_cast<py::ssize_t>(count));
    double *d = distances.mutable_data(), *b = bounds.mutable_data(), *e = scales.mutable_data();
    run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::soft_bounds_batch(n, n - k, channel, index, count, cw, d, b, e, o, F);
    });
    return py::make_tuple(distances, bounds, scales);
}

// wu_decode's list for every word, on the threads, without the trace.
std::vector<std::vector<rsl::Poly>> list_decode_words(int32_t n, int32_t k, const py::buffer& words,
                                                      int32_t t_target, unsigned threads) {
    rsl::entry::check_batch_code(n, k);
    const py::buffer_info w = words.request();
    const std::size_t count = rows_of(w, n, "words");
    const auto* src = static_cast<const uint8_t*>(w.ptr);
    std::vector<std::vector<rsl::Poly>> results;
    run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::list_decode_batch(n, k, src, count, t_target, results, o);
    });
    return results;
}

// Each word's candidates as an (L, k) array; with codewords, (messages, codewords) pairs.
py::list decode(int32_t n, int32_t k, const py::buffer& words, int32_t t_target,
                unsigned threads, bool with_codewords) {
    const auto results = list_decode_words(n, k, words, t_target, threads);
    uint8_t g[256];
    rsl::rs_generator(n, k, g);
    const auto uk = static_cast<std::size_t>(k), un = static_cast<std::size_t>(n);
    py::list out;
    for (const auto& cands : results) {
        Bytes messages({cands.size(), uk});
        uint8_t* msg = messages.mutable_data();
        for (std::size_t i = 0; i < cands.size(); ++i)
            rsl::candidate_bytes(cands[i], uk, msg + i * uk);
        if (!with_codewords) {
            out.append(messages);
            continue;
        }
        Bytes codewords({cands.size(), un});
        uint8_t* cw = codewords.mutable_data();
        for (std::size_t i = 0; i < cands.size(); ++i)
            rsl::rs_encode(n, k, g, msg + i * uk, cw + i * un);
        out.append(py::make_tuple(messages, codewords));
    }
    return out;
}

// Every word's candidates in one (total, k) array, beside each word's count: no Python object
// per word, which callers that tally whole batches (the error-rate simulator) would otherwise
// make one by one, under the interpreter lock, after the threads are done.
py::tuple flat_lists(const std::vector<std::vector<rsl::Poly>>& results, int32_t k) {
    std::size_t total = 0;
    for (const auto& cands : results) total += cands.size();
    const auto uk = static_cast<std::size_t>(k);
    py::array_t<int64_t> sizes(static_cast<py::ssize_t>(results.size()));
    Bytes messages({total, uk});
    int64_t* size = sizes.mutable_data();
    uint8_t* msg = messages.mutable_data();
    for (const auto& cands : results) {
        *size++ = static_cast<int64_t>(cands.size());
        for (const rsl::Poly& c : cands) {
            rsl::candidate_bytes(c, uk, msg);
            msg += uk;
        }
    }
    return py::make_tuple(sizes, messages);
}

py::tuple decode_flat(int32_t n, int32_t k, const py::buffer& words, int32_t t_target,
                      unsigned threads) {
    return flat_lists(list_decode_words(n, k, words, t_target, threads), k);
}

// Every codeword within the radius of each word, nearest first, laid out as decode_flat's.
py::tuple decode_within(int32_t n, int32_t k, const py::buffer& words, int32_t radius,
                        unsigned threads, int32_t m, const py::object& prim) {
    const rsl::Field& F = code_field(n, k, prim);
    const py::buffer_info w = words.request();
    const std::size_t count = rows_of(w, n, "words");
    const auto* src = static_cast<const uint8_t*>(w.ptr);
    check_symbols(src, count, static_cast<std::size_t>(n), F, "words");
    std::vector<std::vector<rsl::Poly>> results;
    run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::list_complete_batch(n, k, src, count, radius, results, o, m, F);
    });
    return flat_lists(results, k);
}

// Both decoders on every frame, tallied here: the error-rate simulator's unit of work, with
// nothing left for the interpreter to do per frame.
py::tuple tally(int32_t n, int32_t k, const py::buffer& messages, const py::buffer& words,
                const std::optional<py::buffer>& erased, int32_t t_target, unsigned threads,
                int32_t radius) {
    rsl::entry::check_batch_code(n, k);
    const py::buffer_info m = messages.request();
    const py::buffer_info w = words.request();
    const std::size_t count = rows_of(w, n, "words");
    if (rows_of(m, k, "messages") != count)
        throw py::value_error("messages must have one row per word");
    py::buffer_info e;
    const uint8_t* flags = erasure_flags(erased, n, count, e);
    rsl::FrameTally t;
    run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::tally_frames(n, k, static_cast<const uint8_t*>(m.ptr),
                          static_cast<const uint8_t*>(w.ptr), flags, count, t_target, t, o,
                          radius);
    });
    return py::make_tuple(t.list_errors, t.list_multi, t.list_candidates, t.list_symbols,
                          t.list_bits, t.classical_errors, t.classical_symbols,
                          t.classical_bits, t.list_undetected, t.classical_undetected);
}

std::optional<py::dict> complete_params_of(int32_t n, int32_t k, int32_t t, int32_t d_Lam,
                                           int32_t m, int32_t zeros) {
    rsl::entry::check_batch_code(n, k);
    const int32_t d_xB = n - k + 1 - d_Lam;
    const auto P = m > 0 ? rsl::complete_params_at(n, k, t, d_Lam, d_xB, m, zeros)
                         : rsl::complete_params_serving(n, k, t, d_Lam, d_xB, zeros);
    if (!P) return std::nullopt;
    py::dict d;
    d["t"] = P->t, d["m"] = P->m, d["Ly"] = P->Ly, d["LQ"] = P->LQ, d["w"] = P->w;
    d["K"] = P->Ls + 1, d["nu"] = rsl::monomial_count(P->Ly, P->LQ, P->w);
    d["equations"] = int64_t{n} * P->m * (P->m + 1) / 2;
    d["cost"] = rsl::complete_cost(n, *P), d["fits"] = rsl::complete_fits(n, *P);
    return d;
}

// What a radius costs, as the simulator's header names it: the parameters of the outcome
// almost every word beyond the classical radius has (d_Lam = ⌈(n − k + 1)/2⌉).
std::optional<py::tuple> radius_params(int32_t n, int32_t k, int32_t r) {
    rsl::entry::check_batch_code(n, k);
    if (r <= (n - k) / 2 || r > rsl::complete_radius(n, k)) return std::nullopt;
    const int32_t d_Lam = (n - k + 1) / 2;
    const auto P = rsl::complete_params_serving(n, k, r, d_Lam, n - k + 1 - d_Lam);
    if (!P) return std::nullopt;
    return py::make_tuple(P->m, P->Ly, P->LQ, P->t);
}

// What decode_within at radius r asks of one word, before any word: the predicted seconds and
// bytes of the dearest outcome of Berlekamp–Massey (the figures bound every word), and the
// parameters (m, Ly, LQ) of the balanced outcome almost every word has, None within the
// classical radius; and whether the decoder refuses the radius (some outcome past the bounds of
// complete_fits, or past complete_max_seconds).
py::tuple radius_cost(int32_t n, int32_t k, int32_t r) {
    rsl::entry::check_batch_code(n, k);
    const int32_t N = n - k;
    if (r < 0 || r > rsl::complete_radius(n, k))
        throw py::value_error("radius out of range");
    if (r <= N / 2)  // the classical decoder: what complete_word_costs gives every radius
        return py::make_tuple(rsl::complete_word_costs(n, k, 0.0)[0], 0.0, py::none(),
                              py::none(), py::none(), false);
    // As complete_word_costs counts a radius: each outcome d_Lam that reaches it with the
    // cheapest parameters serving it, and the dearest of them.
    // An outcome with no parameters within the decoder's bounds is priced as its refusal
    // names it: at the least multiplicity that has any.
    double seconds = 0, bytes = 0;
    bool fits = true;
    py::object m = py::none(), Ly = py::none(), LQ = py::none();
    for (int32_t d_Lam = N + 1 - r; d_Lam <= r; ++d_Lam) {
        auto P = rsl::complete_params_serving(n, k, r, d_Lam, N + 1 - d_Lam);
        if (!P) {
            fits = false;
            P = rsl::complete_params_unbounded(n, k, r, d_Lam, N + 1 - d_Lam);
        }
        if (!P) {
            seconds = std::numeric_limits<double>::infinity();
            continue;
        }
        const rsl::CompleteLoad load = rsl::complete_load(n, *P);
        seconds = std::max(seconds, load.seconds);
        bytes = std::max(bytes, load.bytes);
        if (d_Lam == (N + 1) / 2) {
            m = py::int_(P->m);
            Ly = py::int_(P->Ly);
            LQ = py::int_(P->LQ);
        }
    }
    return py::make_tuple(seconds, bytes, m, Ly, LQ,
                          !fits || !(seconds <= rsl::complete_max_seconds));
}

// A fact about the code (n, k), asked of a code the batch functions accept.
template <auto Fact>
auto code_fact(int32_t n, int32_t k) {
    rsl::entry::check_batch_code(n, k);
    return Fact(n, k);
}

// The complete decoder's radius of a code over the field of prim (the radius itself depends
// on n and k alone).
int32_t max_radius(int32_t n, int32_t k, const py::object& prim) {
    code_field(n, k, prim);
    return rsl::complete_radius(n, k);
}

}  // namespace

void register_channels(py::module_& m);  // channel.cpp

PYBIND11_MODULE(_native, m) {
    m.doc() = "Batch Reed-Solomon decoding over GF(2^m) behind rsl.ReedSolomon";
    // RSL_ISA forces the kernels' instruction set; one this CPU lacks stops the import.
    if (const char* isa = std::getenv("RSL_ISA"))
        if (const std::string why = rsl::choose_isa(isa); !why.empty())
            throw py::import_error("RSL_ISA=" + std::string(isa) + ": " + why);
    // GF(2)[x]/prim with α = x; wu_decode's batches serve the default field alone.
    const int default_prim = 0x11d;

    // symbols_in, symbols_out, reverse, interleave and fcr: the caller's convention, translated
    // word by word on the decoding threads (rsl.convention's tables), the generator's roots
    // α^(fcr+j) taken by the encoder and decoder themselves.
    m.def(
        "encode",
        [](int32_t n, int32_t k, const py::buffer& messages, unsigned threads,
           const py::object& prim, std::optional<py::buffer> symbols_in,
           std::optional<py::buffer> symbols_out, bool reverse, int32_t interleave,
           const py::object& fcr) {
            return encode(n, k, messages, threads, prim,
                          {std::move(symbols_in), std::move(symbols_out), reverse, interleave,
                           fcr});
        },
        "Systematic codewords (count, I*n) of messages (count, I*k)", py::arg("n"), py::arg("k"),
        py::arg("messages"), py::arg("threads"), py::kw_only(), py::arg("prim") = default_prim,
        py::arg("symbols_in") = py::none(), py::arg("symbols_out") = py::none(),
        py::arg("reverse") = false, py::arg("interleave") = 1, py::arg("fcr") = 0);
    m.def(
        "decode_classical",
        [](int32_t n, int32_t k, const py::buffer& words, const std::optional<py::buffer>& erased,
           unsigned threads, const py::object& prim, std::optional<py::buffer> symbols_in,
           std::optional<py::buffer> symbols_out, bool reverse, int32_t interleave,
           const py::object& fcr) {
            return decode_classical(
                n, k, words, erased, threads, prim,
                {std::move(symbols_in), std::move(symbols_out), reverse, interleave, fcr});
        },
        "Errors-and-erasures decoding: (messages (count, I*k), decoded (count*I,))", py::arg("n"),
        py::arg("k"), py::arg("words"), py::arg("erased"), py::arg("threads"), py::kw_only(),
        py::arg("prim") = default_prim, py::arg("symbols_in") = py::none(),
        py::arg("symbols_out") = py::none(), py::arg("reverse") = false,
        py::arg("interleave") = 1, py::arg("fcr") = 0);
    m.def("chase_trials", &chase_trials,
          "The Chase decoder's 2^eta - 1 test words of each word, decoded for errors only: "
          "(messages (count * (2^eta - 1), k), decoded (count * (2^eta - 1),))",
          py::arg("n"), py::arg("k"), py::arg("hard"), py::arg("weak"), py::arg("second"),
          py::arg("threads"), py::kw_only(), py::arg("prim") = default_prim);
    m.def("chase_decode", &chase_decode,
          "The Chase decoder on the words rows of soft (bit LLRs or symbol likelihoods, in the "
          "caller's symbols and positions): (messages (count, k), decoded (count,), distances "
          "(count,)), each word's most likely candidate",
          py::arg("n"), py::arg("k"), py::arg("soft"), py::arg("rows"), py::arg("eta"),
          py::arg("threads"), py::kw_only(), py::arg("prim") = default_prim,
          py::arg("symbols_in") = py::none(), py::arg("reverse") = false);
    m.def("erasure_trials", &erasure_trials,
          "Stochastic erasure trials of each word, the best candidate by its cost table: "
          "(messages (count, k), decoded (count,), distances (count,))",
          py::arg("n"), py::arg("k"), py::arg("hard"), py::arg("erase"), py::arg("seeds"),
          py::arg("cost"), py::arg("trials"), py::arg("threads"), py::kw_only(),
          py::arg("prim") = default_prim);
    m.def("soft_bounds", &soft_bounds,
          "a codeword's distance, the least any other codeword's can be, and the word's scale",
          py::arg("n"), py::arg("k"), py::arg("soft"), py::arg("rows"), py::arg("codewords"),
          py::arg("threads"), py::kw_only(), py::arg("prim") = default_prim,
          py::arg("symbols_in") = py::none(), py::arg("reverse") = false);
    m.def("osd_decode", &osd_decode,
          "ordered-statistics decoding of bit LLRs against a binary image's parity checks",
          py::arg("H"), py::arg("n"), py::arg("m"), py::arg("checks"), py::arg("llr"),
          py::arg("bound"), py::arg("order"), py::arg("window"), py::arg("budget"),
          py::arg("threads"));
    m.def("kv_decode", &kv_decode,
          "Koetter-Vardy decoding of each word, the best candidate by its cost table: "
          "(messages (count, k), decoded (count,), distances (count,))",
          py::arg("n"), py::arg("k"), py::arg("hard"), py::arg("cost"),
          py::arg("multiplicity"), py::arg("threads"), py::kw_only(),
          py::arg("prim") = default_prim);
    m.def("decode", &decode, "wu_decode for each word, without the trace", py::arg("n"),
          py::arg("k"), py::arg("words"), py::arg("t_target"), py::arg("threads"),
          py::arg("with_codewords"));
    m.def("decode_flat", &decode_flat,
          "wu_decode for each word, without the trace: (counts (count,), candidates (total, k))",
          py::arg("n"), py::arg("k"), py::arg("words"), py::arg("t_target"), py::arg("threads"));
    m.def("decode_within", &decode_within,
          "Every codeword within radius of each word, nearest first, without the trace: "
          "(counts (count,), messages (total, k))",
          py::arg("n"), py::arg("k"), py::arg("words"), py::arg("radius"), py::arg("threads"),
          py::arg("m") = 0, py::kw_only(), py::arg("prim") = default_prim);
    m.def("tally", &tally,
          "Both decoders on each word, tallied against the messages sent: (list_errors, "
          "list_multi, list_candidates, list_symbols, list_bits, classical_errors, "
          "classical_symbols, classical_bits, list_undetected, classical_undetected: wrong and "
          "flagged decoded). The list decoder is wu_decode at t_target when "
          "radius < 0, else every codeword within radius",
          py::arg("n"), py::arg("k"), py::arg("messages"), py::arg("words"), py::arg("erased"),
          py::arg("t_target"), py::arg("threads"), py::arg("radius") = -1);
    m.def("list_radius", &code_fact<rsl::complete_list_radius>,
          "The largest radius whose predicted cost per word stays within the complete path's "
          "budget", py::arg("n"), py::arg("k"));
    m.def("list_budget", [] { return rsl::complete_budget_seconds; },
          "The predicted seconds per word on one core that list_radius may cost");
    m.def("radius_params", &radius_params,
          "The parameters (m, Ly, LQ, radius served) of the balanced outcome of Berlekamp-Massey "
          "at radius r, None within the classical radius", py::arg("n"), py::arg("k"),
          py::arg("r"));
    m.def("radius_cost", &radius_cost,
          "What decode_within at radius r predicts for one word on one core: (seconds, bytes, "
          "m, Ly, LQ, refused), the parameters None within the classical radius",
          py::arg("n"), py::arg("k"), py::arg("r"));
    m.def("wu_radius", &code_fact<rsl::list_radius>, "wu_decode's list radius", py::arg("n"),
          py::arg("k"));
    m.def("wu_decodable", &code_fact<rsl::list_decodable>,
          "Whether wu_decode's list path can reach interpolation for this code", py::arg("n"),
          py::arg("k"));
    m.def("max_radius", &max_radius,
          "The largest radius within which decode_within finds every codeword", py::arg("n"),
          py::arg("k"), py::kw_only(), py::arg("prim") = default_prim);
    register_channels(m);
    // Private: the cost model's measurements read the parameters the complete path takes.
    m.def("_complete_params", &complete_params_of,
          "Benchmarks only: the complete path's parameters at radius t for basis degrees "
          "(d_Lam, n - k + 1 - d_Lam), at multiplicity m or by cost (m = 0), with their "
          "predicted seconds per word; zeros: the positions where the word's locator vanishes "
          "(d_Lam for a word within d_Lam of a codeword); None when there are none",
          py::arg("n"), py::arg("k"), py::arg("t"), py::arg("d_Lam"), py::arg("m"),
          py::arg("zeros") = 0);
    // Private: bench_list_complete.py times words near their classical candidate with and
    // without the parameters of their zeros.
    m.def("_complete_use_zeros", &rsl::complete_use_zeros,
          "Benchmarks only: whether complete decoders made from now on give words near their "
          "classical candidate the parameters of their zeros (the default)",
          py::arg("use"));
    // Private: bench/fit_complete_cost.py times words the work bound would stop.
    m.def("_complete_interp_work", &rsl::complete_set_interp_work,
          "Benchmarks only: the interpolation's work bound, in units, of complete decoders "
          "made from now on (2^36 by default)",
          py::arg("units"));
    // Private: the benchmarks time the list path's structured interpolation against dense
    // elimination.
    m.def(
        "_use_dense_interpolation", [](bool dense) {
            rsl::force_interpolation(dense ? rsl::Interpolation::dense
                                           : rsl::Interpolation::structured);
        },
        "Benchmarks only: find the list path's nullspace by dense elimination (True) or "
        "through the module structure (False, the default)", py::arg("dense"));
    m.def("isa", [] { return rsl::isa_name(rsl::active_isa()); },
          "The instruction set the kernels run: reference, scalar, avx2, avx512bw or gfni");
}
