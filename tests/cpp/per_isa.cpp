#include "per_isa.hpp"

using rsl::Isa;

INSTANTIATE_TEST_SUITE_P(Isas, PerIsa,
                         testing::Values(Isa::reference, Isa::scalar, Isa::avx2, Isa::gfni),
                         [](const testing::TestParamInfo<Isa>& info) {
                             return rsl::isa_name(info.param);
                         });

// What the harness relies on: forcing never goes past the CPU, and the reference is always
// there.
TEST(CpuIsa, ForcingClampsToTheCpu) {
    rsl::force_isa(Isa::gfni);
    EXPECT_EQ(rsl::active_isa(), rsl::cpu_isa());
    rsl::force_isa(Isa::reference);
    EXPECT_EQ(rsl::active_isa(), Isa::reference);
    rsl::force_isa(rsl::cpu_isa());
    EXPECT_GE(rsl::cpu_isa(), Isa::scalar);
}
