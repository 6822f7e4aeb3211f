// The draw of one simulated matrix from a scenario's chances (one random
// number per cell), and the building of the scenario's chances, on large
// matrices: pattern 12 at the levels of no, half and all species interacting.
//   taskset -c 3 build/bench/scenario_draw_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Distribution_Functions.h"
#include "Kernel_Procedures.h"
#include "PresenceAbsenceMatrix.h"
#include "UniformGenerator.h"

namespace {

using namespace veltu;

RunSettings Sized(std::int32_t species, std::int32_t sites) {
  RunSettings s;
  s.NumSpecies = species;
  s.NumSites = sites;
  return s;
}

void BM_DrawScenarioMatrix(benchmark::State& state) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  const auto level = static_cast<std::int32_t>(state.range(1));
  const RunSettings s = Sized(size, size);
  const OccurrenceProbabilities p = BuildOccurrenceProbabilities(s, 12);
  const ConditionalProbabilities c = BuildInteractionProbabilities(s, p, kInteractionStrength);
  const std::int32_t lastDependent = LastDependentSpecies(size, ProportionInteracting(level));
  PresenceAbsenceMatrix x(size, size);
  UniformGenerator g;
  for (auto _ : state) {
    detail::DrawScenarioMatrix(g, p, c, lastDependent, x);
    benchmark::DoNotOptimize(x);
  }
  state.counters["ns_per_cell"] = benchmark::Counter(
      static_cast<double>(size) * size,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildScenarioChances(benchmark::State& state) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  const RunSettings s = Sized(size, size);
  for (auto _ : state) {
    const OccurrenceProbabilities p = BuildOccurrenceProbabilities(s, 12);
    const ConditionalProbabilities c = BuildInteractionProbabilities(s, p, kInteractionStrength);
    benchmark::DoNotOptimize(NullHoldsForDistribution(s, 2, p));
    benchmark::DoNotOptimize(c);
  }
}

BENCHMARK(BM_DrawScenarioMatrix)
    ->ArgNames({"size", "level"})
    ->Args({200, 1})
    ->Args({2000, 1})
    ->Args({2000, 2})
    ->Args({2000, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildScenarioChances)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
