#include "common/cpu.hpp"

#include <algorithm>
#include <cstring>

namespace rsl {
namespace {

constexpr Isa all_isas[] = {Isa::reference, Isa::scalar, Isa::avx2, Isa::avx512bw, Isa::gfni};

Isa detect() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    const bool bw = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    if (bw && __builtin_cpu_supports("gfni")) return Isa::gfni;
    if (bw) return Isa::avx512bw;
    if (__builtin_cpu_supports("avx2")) return Isa::avx2;
#endif
    return Isa::scalar;
}

// Written only by force_isa, before any thread of the process's own decodes: by a test or a
// benchmark, or once as a module loads.
Isa forced = Isa::gfni;
bool is_forced = false;

std::string names_up_to(Isa last) {
    std::string s;
    for (const Isa isa : all_isas) {
        if (isa > last) break;
        if (!s.empty()) s += ", ";
        s += isa_name(isa);
    }
    return s;
}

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
        case Isa::avx512bw: return "avx512bw";
        case Isa::gfni: return "gfni";
    }
    return "?";
}

std::string choose_isa(const char* name) {
    if (name == nullptr || *name == '\0') return "";
    for (const Isa isa : all_isas) {
        if (std::strcmp(name, isa_name(isa)) != 0) continue;
        if (isa > cpu_isa())
            return std::string("this CPU lacks ") + name + "; it runs " + names_up_to(cpu_isa());
        force_isa(isa);
        return "";
    }
    return std::string("no instruction set is called ") + name + "; choose one of " +
           names_up_to(Isa::gfni);
}

}  // namespace rsl
