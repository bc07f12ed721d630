#include <cstdio>

#include "decoder/decoder.hpp"

namespace rsl {

// Unbuffered, so the whole group goes out in one write to a file opened for appending: lines
// from processes sharing the directory may interleave, but each stays whole.
void trace_append(std::string_view records) {
    std::FILE* f = std::fopen("debug.txt", "a");
    if (f == nullptr) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::fwrite(records.data(), 1, records.size(), f);
    std::fclose(f);
}

}  // namespace rsl
