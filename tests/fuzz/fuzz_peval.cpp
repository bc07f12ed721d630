// peval: a polynomial and a point, both any int32_t.
#include "fuzz_args.hpp"
#include "poly/poly.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t x = rsl::fuzz::any_int(in);
    const rsl::Poly p = rsl::fuzz::poly(in);
    rsl::fuzz::call_kernel([&] { rsl::poly_eval(p, x); });
    return 0;
}
