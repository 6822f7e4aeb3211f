// A whole default Run of the engine: the error-rate simulation with no null
// hypothesis and no assumption (36 scenarios x 100 matrices, each tested with
// 10 x 10000 statistics), then the ten p-value runs of 10000 on the observed
// matrix.
#include "Kernel_Procedures.h"
#include "run_support.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using namespace veltu;

// About half the cells present, the same matrix on every run of the bench.
PresenceAbsenceMatrix HalfFilled(std::int32_t size) {
  std::mt19937 rng(20240611u);
  std::bernoulli_distribution present(0.5);
  PresenceAbsenceMatrix m(size, size);
  for (std::int32_t i = 1; i <= size; ++i) {
    for (std::int32_t k = 1; k <= size; ++k) m(i, k) = present(rng) ? 1 : 0;
  }
  return m;
}

void RunDefault(benchmark::State& benchState, std::uint8_t statisticCode) {
  const auto size = static_cast<std::int32_t>(benchState.range(0));
  const PresenceAbsenceMatrix observed = HalfFilled(size);
  ProgramState state;
  double steps = 0;
  for (auto _ : benchState) {
    const RunResults results = bench::DefaultRun(state, observed, statisticCode);
    const RunSettings& s = state.Settings;
    benchmark::DoNotOptimize(results.Summary);
    // Statistics counted: one per iteration of every p-value run.
    steps += static_cast<double>(s.ScenarioCount) * s.MatricesPerDistribution *
                 kSimulationIterationFactor * s.TestIterations +
             10.0 * s.TestIterations;
  }
  benchState.counters["steps_per_second"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
}

void BM_FullRunCScore(benchmark::State& state) { RunDefault(state, 1); }

// "V-Ratio" draws every scenario matrix but tests none, so this is what the
// Run costs beyond the swap chains themselves.
void BM_FullRunWithoutChains(benchmark::State& state) {
  RunDefault(state, 4);
  state.counters.erase("steps_per_second");
}

BENCHMARK(BM_FullRunCScore)->Arg(20)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FullRunWithoutChains)->Arg(20)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
