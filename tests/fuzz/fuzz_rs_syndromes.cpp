// rs_syndromes: any n and k with a word of any length.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "poly/classical.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t n = rsl::fuzz::any_int(in);
    const int32_t k = rsl::fuzz::any_int(in);
    const rsl::Poly received = rsl::fuzz::poly(in);
    rsl::fuzz::call_kernel([&] { rsl::entry::rs_syndromes(n, k, received); });
    return 0;
}
