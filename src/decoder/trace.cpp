#include <cstdio>

#include "decoder/decoder.hpp"

namespace rsl {

namespace {
thread_local bool trace_off = false;
}  // namespace

TraceOff::TraceOff() : was_off_(trace_off) { trace_off = true; }
TraceOff::~TraceOff() { trace_off = was_off_; }

// Unbuffered, so the whole group goes out in one write to a file opened for appending: lines
// from processes sharing the directory may interleave, but each stays whole.
void trace_append(std::string_view records) {
    if (trace_off) return;
    std::FILE* f = std::fopen("debug.txt", "a");
    if (f == nullptr) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::fwrite(records.data(), 1, records.size(), f);
    std::fclose(f);
}

}  // namespace rsl
