// Whole default Runs on large field-like matrices (see uneven_matrix.h): the
// error-rate simulation with no null hypothesis and no assumption, 100
// matrices per distribution, 10 x 10000 statistics per test, then the ten
// p-value runs. One Run each; minutes per Run, so run it on a quiet core:
//   taskset -c 3 build/bench/large_run_bench --benchmark_filter=200/200
#include <benchmark/benchmark.h>

#include <cstdint>

#include "run_support.h"
#include "uneven_matrix.h"

namespace {

using namespace veltu;

void BM_DefaultRun(benchmark::State& benchState) {
  const auto species = static_cast<std::int32_t>(benchState.range(0));
  const auto sites = static_cast<std::int32_t>(benchState.range(1));
  const auto code = static_cast<std::uint8_t>(benchState.range(2));
  const PresenceAbsenceMatrix observed = bench::UnevenMatrix(species, sites);
  ProgramState state;
  for (auto _ : benchState) {
    const RunResults results = bench::DefaultRun(state, observed, code);
    benchmark::DoNotOptimize(results.Summary);
  }
}

// Arguments: species, sites, statistic (1 C-Score, 2 checkerboards, 3 combinations).
BENCHMARK(BM_DefaultRun)
    ->Args({200, 200, 1})
    ->Args({250, 450, 1})
    ->Args({1000, 100, 2})
    ->Args({100, 1000, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
