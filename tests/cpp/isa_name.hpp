// The instruction set's name, for test names and failure messages.
#pragma once

#include "common/cpu.hpp"

inline const char* isa_name(rsl::Isa isa) {
    switch (isa) {
        case rsl::Isa::reference: return "reference";
        case rsl::Isa::scalar: return "scalar";
        case rsl::Isa::avx2: return "avx2";
        case rsl::Isa::gfni_avx512: return "gfni_avx512";
    }
    return "?";
}
