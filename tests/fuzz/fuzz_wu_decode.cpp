// wu_decode: real code sizes most of the time, so that the list path runs end to end, and any
// n, k and t_target otherwise. It appends to ./debug.txt, so the target works in a scratch
// directory of its own and empties the log now and then.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "decoder/entry.hpp"
#include "fuzz_args.hpp"

namespace {

bool enter_scratch_dir() {
    std::string dir = "/tmp/rsl_fuzz_wu_decode_XXXXXX";
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) std::abort();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool in_scratch_dir = enter_scratch_dir();
    static unsigned calls = 0;
    (void)in_scratch_dir;
    if (++calls % 4096 == 0) std::remove("debug.txt");

    FuzzedDataProvider in(data, size);
    int32_t n = 0;
    int32_t k = 0;
    if (in.ConsumeBool()) {
        n = in.ConsumeIntegralInRange<int32_t>(1, 40);
        k = in.ConsumeIntegralInRange<int32_t>(0, n);
    } else {
        n = rsl::fuzz::any_int(in);
        k = rsl::fuzz::any_int(in);
    }
    const int32_t t_target = rsl::fuzz::any_int(in);
    const rsl::Poly received = rsl::fuzz::poly(in);
    rsl::fuzz::call_kernel([&] { rsl::entry::wu_decode(n, k, received, t_target); });
    return 0;
}
