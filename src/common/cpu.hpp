// Run-time choice of the instruction set for the hot kernels. The CPU is asked once; nothing
// else (no environment variable, no option) takes part in the choice.
#pragma once

namespace rsl {

// reference: the plain log/antilog kernels (for tests and benchmark anchors); scalar: the
// portable fast path; gfni: GFNI with AVX-512BW (+VL). Each kernel family's table of variants
// is indexed by these (common/dispatch.hpp).
enum class Isa { reference, scalar, avx2, gfni };

Isa cpu_isa();            // best the CPU supports; computed once (__builtin_cpu_supports)
Isa active_isa();         // cpu_isa() unless overridden
void force_isa(Isa isa);  // tests and benchmarks only (never reachable from Python);
                          // clamps to what the CPU supports
const char* isa_name(Isa isa);  // for test names, benchmark context and messages

}  // namespace rsl
