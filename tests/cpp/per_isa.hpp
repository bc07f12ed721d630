// The one harness for instruction-set variants: TEST_P(PerIsa, Name) runs once per Isa with
// that instruction set forced, skipped (and saying so) where this CPU lacks it, the CPU's own
// choice restored after. Every variant is checked against the plain reference, byte for byte.
#pragma once

#include <gtest/gtest.h>

#include "common/cpu.hpp"

class PerIsa : public testing::TestWithParam<rsl::Isa> {
protected:
    void SetUp() override {
        if (GetParam() > rsl::cpu_isa())
            GTEST_SKIP() << "this CPU lacks " << rsl::isa_name(GetParam());
        rsl::force_isa(GetParam());
        ASSERT_EQ(rsl::active_isa(), GetParam());
    }
    void TearDown() override { rsl::force_isa(rsl::cpu_isa()); }
};
