// Loading a 2000 x 2000 presence-absence matrix into the grid's cell store:
// the matrix file reader writes every cell and later walks the keys.
#include "SparseArray.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

constexpr int kSide = 2000;

// A checkerboard of "0"/"1", so half the cells are stored.
void Fill(veltu::SparseArray& sry) {
  const QString zero = QStringLiteral("0");
  const QString one = QStringLiteral("1");
  for (int r = 1; r <= kSide; ++r) {
    for (int c = 1; c <= kSide; ++c) sry.sValue(r, c, ((r + c) & 1) ? one : zero);
  }
}

void BM_WriteMatrix(benchmark::State& state) {
  for (auto _ : state) {
    veltu::SparseArray sry;
    Fill(sry);
    benchmark::DoNotOptimize(sry);
  }
}
BENCHMARK(BM_WriteMatrix)->Unit(benchmark::kMillisecond);

void BM_ReadMatrix(benchmark::State& state) {
  veltu::SparseArray sry;
  Fill(sry);
  for (auto _ : state) {
    qsizetype total = 0;
    for (int r = 1; r <= kSide; ++r) {
      for (int c = 1; c <= kSide; ++c) total += sry.sValue(r, c).size();
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReadMatrix)->Unit(benchmark::kMillisecond);

void BM_Keys(benchmark::State& state) {
  veltu::SparseArray sry;
  Fill(sry);
  for (auto _ : state) benchmark::DoNotOptimize(sry.sKeys());
}
BENCHMARK(BM_Keys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
