#include "per_isa.hpp"

#include <string>

using rsl::Isa;

INSTANTIATE_TEST_SUITE_P(Isas, PerIsa,
                         testing::Values(Isa::reference, Isa::scalar, Isa::avx2, Isa::avx512bw,
                                         Isa::gfni),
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

// What the modules do with RSL_ISA: a name the CPU has is forced, one it lacks or no known name
// is refused with the reason and what would run, and nothing is forced then.
TEST(CpuIsa, ChoosingByName) {
    EXPECT_EQ(rsl::choose_isa(nullptr), "");
    EXPECT_EQ(rsl::choose_isa(""), "");
    EXPECT_EQ(rsl::choose_isa("scalar"), "");
    EXPECT_EQ(rsl::active_isa(), Isa::scalar);
    EXPECT_EQ(rsl::choose_isa("sse2"),
              "no instruction set is called sse2; choose one of reference, scalar, avx2, "
              "avx512bw, gfni");
    EXPECT_EQ(rsl::choose_isa("AVX2").substr(0, 34), "no instruction set is called AVX2;");
    if (rsl::cpu_isa() < Isa::gfni) {
        const std::string why = rsl::choose_isa("gfni");
        EXPECT_EQ(why.substr(0, 30), "this CPU lacks gfni; it runs r") << why;
        EXPECT_NE(why.find(rsl::isa_name(rsl::cpu_isa())), std::string::npos) << why;
    }
    EXPECT_EQ(rsl::active_isa(), Isa::scalar);
    EXPECT_EQ(rsl::choose_isa(rsl::isa_name(rsl::cpu_isa())), "");
    EXPECT_EQ(rsl::active_isa(), rsl::cpu_isa());
}
