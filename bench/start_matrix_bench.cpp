// One start matrix (RandomBinaryMatrix) on the totals of a large field-like
// matrix (see uneven_matrix.h), against a loop that only makes the same
// passes' draws: each pass of the reduction draws DrawIndex(rows - 1),
// DrawIndex(rows), DrawIndex(cols - 1) and DrawIndex(cols), and that chain of
// draws is the floor a pass's cost is measured against. Both are timed in
// every iteration from the same seed, so both make the same passes; the
// counters give ns per pass of each and their ratio:
//   taskset -c 1 build/bench/start_matrix_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "PresenceAbsenceMatrix.h"
#include "RandomBinaryMatrix_Function.h"
#include "UniformGenerator.h"
#include "uneven_matrix.h"

namespace {

using namespace veltu;
using Clock = std::chrono::steady_clock;

UniformGenerator Seeded() {
  UniformGenerator g;
  g.Reset(-100);
  g.Reseed(1);
  return g;
}

// The reduction's passes from a seed: its draws, counted by stepping a copy
// of the generator from where the placement leaves it to where the whole
// start matrix leaves it, four draws a pass.
std::int64_t PassesOf(const RowSums& rowTotals, const ColSums& colTotals) {
  const auto rows = static_cast<std::int32_t>(rowTotals.size());
  const auto cols = static_cast<std::int32_t>(colTotals.size());
  UniformGenerator placed = Seeded();
  (void)RandomIntegerMatrix(placed, rowTotals, colTotals, rows, cols);
  UniformGenerator done = Seeded();
  (void)RandomBinaryMatrix(done, rowTotals, colTotals, rows, cols);
  std::int64_t draws = 0;
  while (placed.State() != done.State()) {
    placed.Next();
    ++draws;
  }
  return draws / 4;
}

void BM_StartMatrix(benchmark::State& benchState) {
  const auto species = static_cast<std::int32_t>(benchState.range(0));
  const auto sites = static_cast<std::int32_t>(benchState.range(1));
  const PresenceAbsenceMatrix observed = bench::UnevenMatrix(species, sites);
  const RowSums rowTotals = RowSumsOf(observed);
  const ColSums colTotals = ColSumsOf(observed);
  const std::int64_t passes = PassesOf(rowTotals, colTotals);
  double reduceSeconds = 0;
  double drawSeconds = 0;
  for (auto _ : benchState) {
    UniformGenerator g = Seeded();
    const auto t0 = Clock::now();
    PresenceAbsenceMatrix m = RandomBinaryMatrix(g, rowTotals, colTotals, species, sites);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(m);

    UniformGenerator d = Seeded();
    std::int32_t sink = 0;
    const auto t2 = Clock::now();
    for (std::int64_t pass = 0; pass < passes; ++pass) {
      sink += d.DrawIndex(species - 1);
      sink += d.DrawIndex(species);
      sink += d.DrawIndex(sites - 1);
      sink += d.DrawIndex(sites);
    }
    benchmark::DoNotOptimize(sink);
    const auto t3 = Clock::now();

    const double reduce = std::chrono::duration<double>(t1 - t0).count();
    reduceSeconds += reduce;
    drawSeconds += std::chrono::duration<double>(t3 - t2).count();
    benchState.SetIterationTime(reduce);
  }
  const double allPasses =
      static_cast<double>(passes) * static_cast<double>(benchState.iterations());
  benchState.counters["passes"] = static_cast<double>(passes);
  benchState.counters["ns_per_pass"] = reduceSeconds * 1e9 / allPasses;
  benchState.counters["draws_ns_per_pass"] = drawSeconds * 1e9 / allPasses;
  benchState.counters["ratio"] = reduceSeconds / drawSeconds;
}

// Arguments: species, sites.
BENCHMARK(BM_StartMatrix)
    ->Args({200, 200})
    ->Args({250, 450})
    ->Args({1000, 100})
    ->Args({100, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
