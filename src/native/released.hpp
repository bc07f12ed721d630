// A batch of the core run with the interpreter lock released: the calling thread takes it back
// between chunks to let Ctrl-C (or any signal handler that raises) stop the batch.
#pragma once

#include <pybind11/pybind11.h>

#include <algorithm>

#include "batch/batch.hpp"

namespace rsl_native {

// More threads than this only cost memory: the work is cut into at most this many streams.
constexpr unsigned max_threads = 256;

template <class F>
void run_released(unsigned threads, F&& run) {
    namespace py = pybind11;
    if (threads < 1) throw py::value_error("threads must be at least 1");
    bool interrupted = false;
    rsl::BatchOptions options;
    options.threads = std::min(threads, max_threads);
    options.poll = [&interrupted] {
        const py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() != 0) interrupted = true;
        return interrupted;
    };
    {
        const py::gil_scoped_release release;
        run(options);
    }
    if (interrupted) throw py::error_already_set();
}

}  // namespace rsl_native
