// Steps per second of the swap chain: one PValue call of 100000 iterations
// (a start matrix, two computations from scratch and 99999 swap steps with
// their incremental statistics) on half-filled square matrices, for each
// statistic; the chain's steps alone, inside PValue and through NextValue,
// also on a field-like matrix of mostly rare species; and, as the floor, a
// loop that makes only the chain's draws.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "NextValue_Function.h"
#include "PValue_Function.h"
#include "Statistic_Functions.h"
#include "UniformGenerator.h"
#include "uneven_matrix.h"

namespace {

using namespace veltu;

constexpr std::int32_t kIterations = 100000;

PresenceAbsenceMatrix HalfFilled(std::int32_t size) {
  UniformGenerator g;
  g.Reset(size);
  PresenceAbsenceMatrix m(size, size);
  for (std::int32_t i = 1; i <= size; ++i)
    for (std::int32_t k = 1; k <= size; ++k) m(i, k) = g.Next() < 0.5f ? 1 : 0;
  return m;
}

// The matrix of a benchmark: range(0) species and sites, half filled when
// range(1) is 0, field-like (bench/uneven_matrix.h) when it is 1.
PresenceAbsenceMatrix MatrixFor(const benchmark::State& state) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  return state.range(1) == 0 ? HalfFilled(size) : bench::UnevenMatrix(size, size);
}

void BM_PValueChain(benchmark::State& state, std::uint8_t code) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  const PresenceAbsenceMatrix observed = HalfFilled(size);
  StatisticState statistics;
  UniformGenerator generator;
  generator.Reset(-100);
  generator.Reseed(1);
  for (auto _ : state) {
    const PValueResult r = PValue(statistics, generator, observed, code, kIterations);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kIterations);
}

// Steps per second of NextValue alone, the start matrix and the computation
// from scratch done once outside the timing: the chain's own speed, also on
// large matrices whose start matrix would otherwise dominate.
void BM_NextValue(benchmark::State& state, std::uint8_t code) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  PresenceAbsenceMatrix m = MatrixFor(state);
  StatisticState statistics;
  UniformGenerator generator;
  generator.Reset(-100);
  generator.Reseed(1);
  Statistic(statistics, code, m, size, size, kFromScratch, 0, 0, 0, 0);
  for (auto _ : state) {
    std::int32_t value = 0;
    for (std::int32_t k = 1; k < kIterations; ++k) {
      value ^= NextValue(statistics, generator, m, size, size, code);
    }
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations() * (kIterations - 1));
}

// Steps per second of the chain inside PValue, the product's own loop: the
// time of a call of kChainIterations iterations less that of a call of one
// iteration (its start matrix and computations from scratch), per step.
constexpr std::int32_t kChainIterations = 2000000;

void BM_ChainSteps(benchmark::State& state, std::uint8_t code) {
  const PresenceAbsenceMatrix observed = MatrixFor(state);
  StatisticState statistics;
  UniformGenerator generator;
  generator.Reset(-100);
  generator.Reseed(1);
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const PValueResult chain = PValue(statistics, generator, observed, code, kChainIterations);
    const auto t1 = Clock::now();
    const PValueResult setup = PValue(statistics, generator, observed, code, 1);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(chain);
    benchmark::DoNotOptimize(setup);
    state.SetIterationTime(std::chrono::duration<double>((t1 - t0) - (t2 - t1)).count());
  }
  state.SetItemsProcessed(state.iterations() * (kChainIterations - 1));
}

// Only the draws of the steps (r1, r2 with redraws, c1, c2 with redraws), no
// matrix and no statistic: the speed the chain cannot beat.
void BM_DrawsOnly(benchmark::State& state) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  UniformGenerator generator;
  generator.Reset(-100);
  generator.Reseed(1);
  for (auto _ : state) {
    std::int32_t sum = 0;
    for (std::int32_t k = 1; k < kIterations; ++k) {
      const detail::SwapCells step = detail::DrawSwapCells(generator, size, size);
      sum += step.r1 ^ step.r2 ^ step.c1 ^ step.c2;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kIterations);
}

// Each bench runs for every statistic, on these sizes.
void PValueSizes(benchmark::internal::Benchmark* b) {
  b->Arg(20)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
}
// Arguments: size, then 0 for half filled or 1 for field-like.
void NextValueSizes(benchmark::internal::Benchmark* b) {
  b->Args({20, 0})->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMillisecond);
}
void ChainSizes(benchmark::internal::Benchmark* b) {
  b->Args({20, 0})->Args({50, 0})->Args({200, 0})->Args({200, 1});
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_PValueChain, CScore, kCScore)->Apply(PValueSizes);
BENCHMARK_CAPTURE(BM_PValueChain, Checkerboards, kCheckerboards)->Apply(PValueSizes);
BENCHMARK_CAPTURE(BM_PValueChain, Combinations, kCombinations)->Apply(PValueSizes);
BENCHMARK_CAPTURE(BM_NextValue, CScore, kCScore)->Apply(NextValueSizes);
BENCHMARK_CAPTURE(BM_NextValue, Checkerboards, kCheckerboards)->Apply(NextValueSizes);
BENCHMARK_CAPTURE(BM_NextValue, Combinations, kCombinations)->Apply(NextValueSizes);
BENCHMARK_CAPTURE(BM_ChainSteps, CScore, kCScore)->Apply(ChainSizes);
BENCHMARK_CAPTURE(BM_ChainSteps, Checkerboards, kCheckerboards)->Apply(ChainSizes);
BENCHMARK_CAPTURE(BM_ChainSteps, Combinations, kCombinations)->Apply(ChainSizes);
BENCHMARK(BM_DrawsOnly)->Arg(20)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
