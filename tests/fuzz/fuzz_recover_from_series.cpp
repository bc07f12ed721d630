// recover_from_series: all ten arguments, received shorter than n − k and n above 255 included.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "decoder/recover.hpp"

// Draws the integers first, then the lists, and makes one guarded call to recover_from_series.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t n = rsl::fuzz::any_int(in);
    const int32_t k = rsl::fuzz::any_int(in);
    // Not computed from Lam or B, so these two can disagree with the lists' real lengths.
    const int32_t L_Lam = rsl::fuzz::any_int(in);
    const int32_t L_xB = rsl::fuzz::any_int(in);
    const int32_t t = rsl::fuzz::any_int(in);
    const int32_t unused = rsl::fuzz::any_int(in);
    // These three lists stop at 40 entries, while received below can reach 300.
    const rsl::Poly s = rsl::fuzz::poly(in, 40);
    const rsl::Poly Lam = rsl::fuzz::poly(in, 40);
    const rsl::Poly B = rsl::fuzz::poly(in, 40);
    const rsl::Poly received = rsl::fuzz::poly(in);
    rsl::fuzz::call_kernel([&] {
        rsl::entry::recover_from_series(n, k, s, Lam, B, L_Lam, L_xB, t, unused, received);
    });
    return 0;
}
