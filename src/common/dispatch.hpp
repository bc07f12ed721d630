// How every kernel family picks its instruction set, after ISA-L's base kernel and dispatcher:
// one table per family holds a variant for each Isa, the plain reference among them, and the
// family's entry point calls the variant of active_isa().
//
// Names, by the slot a function fills:
//   X_reference               the plain log/antilog version: what force_isa(Isa::reference)
//                             runs, and what every other variant is tested against
//   X_scalar, X_avx2, X_gfni  a field kernel (gf/) for one instruction set (no kernel is
//                             AVX-512BW's own yet: that slot takes AVX2's)
//   X_fast                    an algorithm above gf/ written once for every instruction set;
//                             the field kernels it calls pick their own variants
// A slot left empty takes the variant below it, so a table names only what exists: AVX2's
// fold serves GFNI as well, and an algorithm's fast version serves scalar, AVX2 and GFNI.
//
// Off x86 the instruction-set files are not built, and a table names their variants only under
// RSL_X86_KERNELS; cpu_isa() and force_isa() never go past Isa::scalar there.
#pragma once

#include <array>
#include <cstddef>

#include "common/cpu.hpp"

namespace rsl {

// Fn: a function pointer, or a struct of them.
template <class Fn>
class Variants {
    // A slot knows whether it was given a variant: a function's address compared with null is
    // no constant expression under -fsanitize=undefined.
    struct Slot {
        Fn fn{};
        bool given = false;
        constexpr Slot() = default;
        constexpr Slot(Fn f) : fn(f), given(true) {}
    };

public:
    struct Slots {
        Slot reference{}, scalar{}, avx2{}, avx512bw{}, gfni{};
    };

    constexpr explicit Variants(const Slots& s) {
        const Slot* slot[] = {&s.reference, &s.scalar, &s.avx2, &s.avx512bw, &s.gfni};
        for (std::size_t i = 0; i < fn_.size(); ++i)
            fn_[i] = i == 0 || slot[i]->given ? slot[i]->fn : fn_[i - 1];
    }

    Fn operator[](Isa isa) const { return fn_[static_cast<std::size_t>(isa)]; }
    Fn active() const { return (*this)[active_isa()]; }

private:
    std::array<Fn, 5> fn_{};
};

}  // namespace rsl
