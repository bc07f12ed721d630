// build_interp: points of unequal lengths, any multiplicity, monomials and y-degree bound.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "interp/interp.hpp"

// Decodes the input bytes into six independent arguments and makes one guarded build_interp call;
// xs, ys and at_infinity each draw their own length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Draw order decides which bytes feed which argument, so reordering these lines changes what
    // saved inputs replay.
    const int32_t m = rsl::fuzz::any_int(in);
    const int32_t Ly = rsl::fuzz::any_int(in);
    const rsl::MonomialList mons = rsl::fuzz::monomials(in);
    const std::vector<bool> at_infinity = rsl::fuzz::bools(in);
    const rsl::Poly xs = rsl::fuzz::poly(in);
    const rsl::Poly ys = rsl::fuzz::poly(in);
    rsl::fuzz::call_kernel([&] { rsl::entry::build_interp(xs, ys, at_infinity, m, mons, Ly); });
    return 0;
}
