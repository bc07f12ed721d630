// Every benchmark program's context names the instruction set its kernels run when a benchmark
// forces none (the CPU's best): the line rsl_isa beside the machine's, and the key compare.py
// reads from the JSON.
#pragma once

#include <benchmark/benchmark.h>

#include "common/cpu.hpp"

namespace rsl_bench {

inline const bool isa_context = [] {
    benchmark::AddCustomContext("rsl_isa", rsl::isa_name(rsl::cpu_isa()));
    return true;
}();

}  // namespace rsl_bench
