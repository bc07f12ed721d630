// monomial_list: any Ly, LQ and w; the kernel caps the size of what it builds.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "interp/interp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t Ly = rsl::fuzz::any_int(in);
    const int32_t LQ = rsl::fuzz::any_int(in);
    const int32_t w = rsl::fuzz::any_int(in);
    rsl::fuzz::call_kernel([&] { rsl::entry::monomial_list(Ly, LQ, w); });
    return 0;
}
