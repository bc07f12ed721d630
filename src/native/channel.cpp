// rsl._native's soft channels (batch/channel.hpp): the simulator's frames drawn on the decoding
// threads, with the interpreter lock released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "batch/channel.hpp"
#include "released.hpp"

namespace py = pybind11;

namespace {

using Bytes = py::array_t<uint8_t>;

// Both entry points call this first, so a bad setting raises ValueError before an array is
// allocated or a thread starts. Later code shifts by m without testing it again (1 << m, h[i] >>
// m), so the range check here has to come before those shifts.
rsl::ChannelPoint channel_point(const std::string& channel, int32_t m, double snr,
                                std::pair<uint64_t, uint64_t> key, uint64_t chunk, double tau) {
    rsl::ChannelPoint P;
    if (channel == "awgn")
        P.channel = rsl::SoftChannel::awgn;
    else if (channel == "fsk")
        P.channel = rsl::SoftChannel::fsk;
    else
        throw py::value_error("channel must be 'awgn' or 'fsk', got '" + channel.substr(0, 20) +
                              "'");
    if (m < 3 || m > 8) throw py::value_error("m must be in 3..8, got " + std::to_string(m));
    // The comparison is negated so that NaN, which compares false with everything, is refused;
    // isfinite then stops infinity.
    if (!(snr > 0.0) || !std::isfinite(snr))
        throw py::value_error("snr must be a finite ratio above 0, got " + std::to_string(snr));
    // Zero is allowed and means no erasure flags.
    if (!(tau >= 0.0) || !std::isfinite(tau))
        throw py::value_error("tau must be a finite number >= 0, got " + std::to_string(tau));
    P.key = {key.first, key.second};
    P.chunk = chunk, P.m = m, P.snr = snr, P.tau = tau;
    return P;
}

// Requires an m that channel_point has already accepted. For m = 3, n may be 2..7, and k stops at
// n - 1 so that at least one check symbol remains.
void check_code(int32_t n, int32_t k, int32_t m) {
    if (n < 2 || n > (1 << m) - 1)
        throw py::value_error("n must be in 2..2^m - 1 = " + std::to_string((1 << m) - 1) +
                              ", got " + std::to_string(n));
    if (k < 1 || k >= n)
        throw py::value_error("k must be in 1.." + std::to_string(n - 1) + ", got " +
                              std::to_string(k));
}

// Checks everything, allocates the outputs, takes their raw pointers while the interpreter lock is
// held, and only then runs the core without it.
py::tuple channel_frames(const std::string& channel, int32_t n, int32_t k, int32_t m, double snr,
                         std::pair<uint64_t, uint64_t> key, uint64_t chunk, uint64_t first,
                         int64_t count, unsigned threads, double tau, bool encode) {
    const rsl::ChannelPoint P = channel_point(channel, m, snr, key, chunk, tau);
    check_code(n, k, m);
    if (encode && m != 8)
        throw py::value_error("encode is rsl_engine's own code, over GF(2^8): m must be 8, got " +
                              std::to_string(m));
    // count is signed so that a negative value gets this message instead of wrapping to a huge
    // size. With n at most 255, the cap also keeps count * n below 2^40.
    if (count < 0 || count > (int64_t{1} << 32))
        throw py::value_error("count must be in 0..2^32, got " + std::to_string(count));
    const auto c = static_cast<std::size_t>(count);
    Bytes messages({c, static_cast<std::size_t>(k)}), patterns({c, static_cast<std::size_t>(n)});
    // Stays empty on fsk even when tau is positive, and the caller then gets None as the third
    // item.
    std::optional<py::array_t<bool>> erased;
    if (tau > 0 && P.channel == rsl::SoftChannel::awgn)
        erased.emplace(std::vector<py::ssize_t>{count, n});
    // The lambda below runs without the lock, so it may use only these raw pointers, not the
    // Python arrays.
    uint8_t* msg = messages.mutable_data();
    uint8_t* pat = patterns.mutable_data();
    uint8_t* flags = erased ? reinterpret_cast<uint8_t*>(erased->mutable_data()) : nullptr;
    // Built once and lent to the core by const pointer; a null pointer makes the core return error
    // patterns instead of received words.
    const std::optional<rsl::SystematicEncoder> encoder =
        encode ? std::optional<rsl::SystematicEncoder>(std::in_place, n, k) : std::nullopt;
    rsl_native::run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::channel_frames(n, k, P, first, c, msg, pat, flags, o, encoder ? &*encoder : nullptr);
    });
    return py::make_tuple(messages, patterns, erased ? py::object(*erased) : py::none());
}

// Without forcecast, pybind11 may copy an input into C order or widen its type, but refuses a
// lossy cast such as float64 to int64. The flat indexing below relies on that C order.
py::array_t<double> channel_values(const std::string& channel, int32_t n, int32_t m, double snr,
                                   std::pair<uint64_t, uint64_t> key, uint64_t chunk,
                                   const py::array_t<int64_t, py::array::c_style>& frames,
                                   const py::array_t<uint8_t, py::array::c_style>& hard,
                                   unsigned threads) {
    const rsl::ChannelPoint P = channel_point(channel, m, snr, key, chunk, 0.0);
    // No k is involved here; 1 passes for every valid n, so only n is really tested.
    check_code(n, 1, m);
    if (frames.ndim() != 1) throw py::value_error("frames must be one-dimensional");
    const auto count = static_cast<std::size_t>(frames.shape(0));
    if (hard.ndim() != 2 || hard.shape(0) != frames.shape(0) || hard.shape(1) != n)
        throw py::value_error("hard must have shape (len(frames), n) = (" +
                              std::to_string(count) + ", " + std::to_string(n) + ")");
    const int64_t* f = frames.data();
    // Must precede the unsigned view of the same memory below, where -1 would read as 2^64 - 1.
    for (std::size_t i = 0; i < count; ++i)
        if (f[i] < 0)
            throw py::value_error("frames must be >= 0, got " + std::to_string(f[i]) +
                                  " at " + std::to_string(i));
    const uint8_t* h = hard.data();
    // The shift is nonzero exactly for symbols of 2^m or more: with m = 3, 7 passes and 9 is
    // refused. The flat index gives the place, so i = 10 with n = 7 is row 1, column 3.
    for (std::size_t i = 0; i < count * static_cast<std::size_t>(n); ++i)
        if (h[i] >> m)
            throw py::value_error("hard must hold symbols below 2^" + std::to_string(m) +
                                  ", got " + std::to_string(h[i]) + " at row " +
                                  std::to_string(i / n) + ", column " + std::to_string(i % n));
    // Values per symbol: for m = 4, 4 bit LLRs on awgn but 16 likelihoods on fsk.
    const py::ssize_t width = P.channel == rsl::SoftChannel::awgn ? m : py::ssize_t{1} << m;
    py::array_t<double> values({static_cast<py::ssize_t>(count), py::ssize_t{n}, width});
    double* out = values.mutable_data();
    static_assert(sizeof(int64_t) == sizeof(uint64_t));
    // C++ lets a signed integer be read through its unsigned counterpart, so the indices need no
    // copy.
    const auto* index = reinterpret_cast<const uint64_t*>(f);
    rsl_native::run_released(threads, [&](const rsl::BatchOptions& o) {
        rsl::channel_values(n, P, index, count, h, out, o);
    });
    return values;
}

}  // namespace

// Called from the _native module's init, which declares it by hand, so the two signatures must
// stay in step.
void register_channels(py::module_& m) {
    m.def("channel_frames", &channel_frames,
          "Frames first .. first + count - 1 of a chunk of the soft channel: (messages (count, "
          "k), error patterns of the hard decisions (count, n), or with encode the received "
          "words of rsl_engine's own code, awgn erasure flags (count, n) when tau > 0, else "
          "None)",
          py::arg("channel"), py::arg("n"), py::arg("k"), py::arg("m"), py::arg("snr"),
          py::arg("key"), py::arg("chunk"), py::arg("first"), py::arg("count"),
          py::arg("threads"), py::arg("tau") = 0.0, py::kw_only(), py::arg("encode") = false);
    m.def("channel_values", &channel_values,
          "The reliabilities of the chunk's frames given their hard decisions: bit LLRs "
          "(count, n, m) on awgn, symbol likelihoods (count, n, 2^m) on fsk",
          py::arg("channel"), py::arg("n"), py::arg("m"), py::arg("snr"), py::arg("key"),
          py::arg("chunk"), py::arg("frames"), py::arg("hard"), py::arg("threads"));
}
