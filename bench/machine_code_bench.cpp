// GetMachineCode as the window calls it once per window: it keeps no state, so every call reads
// the processor registers, the firmware table and the network adapters afresh.
#include <benchmark/benchmark.h>

#include "machine_id/machine_code.h"

namespace {

void MachineCode(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GetMachineCode());
}
BENCHMARK(MachineCode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
