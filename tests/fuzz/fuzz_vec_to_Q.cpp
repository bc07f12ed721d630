// vec_to_Q: a vector and monomials of unequal lengths, any Ly.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "interp/interp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t Ly = rsl::fuzz::any_int(in);
    const rsl::MonomialList mons = rsl::fuzz::monomials(in);
    const rsl::Poly v = rsl::fuzz::poly(in);
    rsl::fuzz::call_kernel([&] { rsl::entry::vec_to_Q(v, mons, Ly); });
    return 0;
}
