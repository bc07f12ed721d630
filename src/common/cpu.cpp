#include "common/cpu.hpp"

#include <algorithm>

namespace rsl {
namespace {

Isa detect() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("gfni") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        return Isa::gfni;
    if (__builtin_cpu_supports("avx2")) return Isa::avx2;
#endif
    return Isa::scalar;
}

// Written only by force_isa, which Python cannot reach; calls are serialised by the GIL.
Isa forced = Isa::gfni;
bool is_forced = false;

}  // namespace

Isa cpu_isa() {
    static const Isa best = detect();
    return best;
}

Isa active_isa() { return is_forced ? forced : cpu_isa(); }

// The enumerators are ordered by capability, so clamping is a minimum.
void force_isa(Isa isa) {
    forced = std::min(isa, cpu_isa());
    is_forced = true;
}

const char* isa_name(Isa isa) {
    switch (isa) {
        case Isa::reference: return "reference";
        case Isa::scalar: return "scalar";
        case Isa::avx2: return "avx2";
        case Isa::gfni: return "gfni";
    }
    return "?";
}

}  // namespace rsl
