// peval: a polynomial and a point, both any int32_t.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "poly/poly.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t x = rsl::fuzz::any_int(in);
    const rsl::Poly p = rsl::fuzz::poly(in);
    rsl::fuzz::call_kernel([&] { rsl::entry::peval(p, x); });
    return 0;
}
