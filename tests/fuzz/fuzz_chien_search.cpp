// chien_search: a locator and a code length, n above 255 and negative included.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "poly/classical.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t n = rsl::fuzz::any_int(in);
    const rsl::Poly Lam = rsl::fuzz::poly(in);
    rsl::fuzz::call_kernel([&] { rsl::entry::chien_search(Lam, n); });
    return 0;
}
