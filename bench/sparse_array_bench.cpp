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

// The same walk as sKeys with RowColumn, without key texts.
void BM_ForEachCell(benchmark::State& state) {
  veltu::SparseArray sry;
  Fill(sry);
  for (auto _ : state) {
    std::int64_t total = 0;
    sry.ForEachCell([&](std::int32_t r, std::int32_t c, const QString& text) {
      total += r + c + text.size();
    });
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ForEachCell)->Unit(benchmark::kMillisecond);

void BM_CellPositions(benchmark::State& state) {
  veltu::SparseArray sry;
  Fill(sry);
  for (auto _ : state) benchmark::DoNotOptimize(sry.CellPositions());
}
BENCHMARK(BM_CellPositions)->Unit(benchmark::kMillisecond);

// The copy that GetMatrix hands out.
void BM_Equals(benchmark::State& state) {
  veltu::SparseArray sry;
  Fill(sry);
  for (auto _ : state) {
    veltu::SparseArray copy;
    copy.Equals(sry);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Equals)->Unit(benchmark::kMillisecond);

// SetMatrix with offsets 0 and 0 on a full grid: every cell removed, then the
// new cells written.
void BM_RemoveAndWriteCells(benchmark::State& state) {
  veltu::SparseArray source;
  Fill(source);
  veltu::SparseArray target;
  Fill(target);
  for (auto _ : state) {
    target.RemoveCellsWhere([](std::int32_t r, std::int32_t c) { return r >= 0 && c >= 0; });
    target.WriteCells(source, 0, 0);
    benchmark::DoNotOptimize(target);
  }
}
BENCHMARK(BM_RemoveAndWriteCells)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
