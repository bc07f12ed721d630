// pmul: two polynomials, coefficients outside 0…255 included.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "poly/poly.hpp"

// Hands pmul two polynomials with separately drawn lengths of 0 to 300, so either operand can be
// empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const rsl::Poly a = rsl::fuzz::poly(in);
    const rsl::Poly b = rsl::fuzz::poly(in);
    rsl::fuzz::call_kernel([&] { rsl::entry::pmul(a, b); });
    return 0;
}
