// rr_series: Q with ragged rows, K and max_br at their edges.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "roots/roots.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t K = rsl::fuzz::any_int(in);
    const int32_t max_br = rsl::fuzz::any_int(in);
    const rsl::BiPoly Q = rsl::fuzz::rows(in, 24, 40);
    rsl::fuzz::call_kernel([&] { rsl::entry::rr_series(Q, K, max_br); });
    return 0;
}
