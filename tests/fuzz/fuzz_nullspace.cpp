// nullspace: matrices up to 300 × 300, ragged rows included.
#include "decoder/entry.hpp"
#include "fuzz_args.hpp"
#include "interp/interp.hpp"

// Turns the input into one matrix for nullspace; zero rows, or rows with zero columns, can come up
// too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const rsl::Matrix A = rsl::fuzz::rows(in, rsl::fuzz::kMaxList, rsl::fuzz::kMaxList);
    rsl::fuzz::call_kernel([&] { rsl::entry::nullspace(A); });
    return 0;
}
