// Time of one computation from scratch of each statistic on field-like
// matrices: a simulated matrix's test computes two, the observed one and the
// chain's start, so on tall or wide matrices this is what a test costs
// besides its swap steps. The state is kept between iterations, as the
// program keeps its one StatisticState between calls.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Statistic_Functions.h"
#include "uneven_matrix.h"

namespace {

using namespace veltu;

void BM_FromScratch(benchmark::State& state, std::uint8_t code) {
  const auto species = static_cast<std::int32_t>(state.range(0));
  const auto sites = static_cast<std::int32_t>(state.range(1));
  const PresenceAbsenceMatrix m = bench::UnevenMatrix(species, sites);
  StatisticState statistics;
  for (auto _ : state) {
    const std::int32_t value =
        Statistic(statistics, code, m, species, sites, kFromScratch, 0, 0, 0, 0);
    benchmark::DoNotOptimize(value);
  }
}

void Shapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"species", "sites"});
  for (auto [species, sites] : {std::pair{1000, 100}, {100, 1000}, {200, 200}, {250, 450}})
    b->Args({species, sites});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_FromScratch, CScore, kCScore)->Apply(Shapes);
BENCHMARK_CAPTURE(BM_FromScratch, Checkerboards, kCheckerboards)->Apply(Shapes);
BENCHMARK_CAPTURE(BM_FromScratch, Combinations, kCombinations)->Apply(Shapes);

}  // namespace

BENCHMARK_MAIN();
