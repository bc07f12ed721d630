// Run-time choice of the instruction set for the hot kernels: the CPU's best, asked once, unless
// the process names another with choose_isa (the Python modules pass it the environment
// variable RSL_ISA when they load, so one machine can measure every path it has).
#pragma once

#include <string>

namespace rsl {

// reference: the plain log/antilog kernels (for tests and benchmark anchors); scalar: the
// portable fast path; avx2: split-nibble VPSHUFB products; avx512bw: AVX-512BW (+VL), which
// runs AVX2's kernels where it has none of its own; gfni: GFNI with AVX-512BW (+VL). Ordered
// by capability: a CPU with one has every one before it. Each kernel family's table of variants
// is indexed by these (common/dispatch.hpp).
enum class Isa { reference, scalar, avx2, avx512bw, gfni };

Isa cpu_isa();            // best the CPU supports; computed once (__builtin_cpu_supports)
Isa active_isa();         // cpu_isa() unless overridden
void force_isa(Isa isa);  // tests and benchmarks only (never reachable from Python);
                          // clamps to what the CPU supports
const char* isa_name(Isa isa);  // for test names, benchmark context and messages

// Forces the instruction set called `name` (isa_name's spelling) for the rest of the process;
// null or empty leaves the CPU's choice. Returns "" when it runs, otherwise the one line that
// says why not (an unknown name, or one this CPU lacks: never clamped, unlike force_isa), for
// the caller to prefix with where the name came from.
std::string choose_isa(const char* name);

}  // namespace rsl
