// berlekamp_massey: a syndrome sequence of any length and values.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "poly/classical.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const rsl::Poly S = rsl::fuzz::poly(in);
    rsl::fuzz::call_kernel([&] { rsl::entry::berlekamp_massey(S); });
    return 0;
}
