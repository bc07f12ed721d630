#include "common/cpu.hpp"

namespace rsl {

namespace {

Isa detect() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("gfni") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        return Isa::gfni_avx512;
    if (__builtin_cpu_supports("avx2")) return Isa::avx2;
#endif
    return Isa::scalar;
}

// Set once by the first call; only force_isa changes it afterwards, never the module.
Isa& selected() {
    static Isa isa = cpu_isa();
    return isa;
}

}  // namespace

Isa cpu_isa() {
    static const Isa best = detect();
    return best;
}

Isa active_isa() { return selected(); }

// The enumerators are ordered by capability, so clamping is a minimum.
void force_isa(Isa isa) { selected() = isa < cpu_isa() ? isa : cpu_isa(); }

}  // namespace rsl
