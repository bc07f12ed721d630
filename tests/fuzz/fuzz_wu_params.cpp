// wu_params: any n, k, degrees and radius.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "decoder/params.hpp"

// Passes five unrelated integers to wu_params, so k may exceed n. Once the input runs out, draws
// return their range's minimum, making any_int give -3.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t n = rsl::fuzz::any_int(in);
    const int32_t k = rsl::fuzz::any_int(in);
    const int32_t L_Lam = rsl::fuzz::any_int(in);
    const int32_t L_B = rsl::fuzz::any_int(in);
    const int32_t t = rsl::fuzz::any_int(in);
    rsl::fuzz::call_kernel([&] { rsl::entry::wu_params(n, k, L_Lam, L_B, t); });
    return 0;
}
