// Reading and writing matrix files of the size users open: a 2000 x 2000
// matrix about half of whose cells are ones.
#include "MatrixFile_Procedures.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using veltu::SparseArray;

SparseArray RandomMatrix(std::int32_t rows, std::int32_t cols) {
  SparseArray cells;
  std::mt19937 random(2000);
  cells.sValue(0, 0, "Species");
  for (std::int32_t j = 1; j <= cols; ++j) cells.sValue(0, j, QString("Site%1").arg(j));
  for (std::int32_t i = 1; i <= rows; ++i) {
    cells.sValue(i, 0, QString("Sp%1").arg(i));
    for (std::int32_t j = 1; j <= cols; ++j)
      if (random() % 2 == 0) cells.sValue(i, j, "1");
  }
  return cells;
}

const QByteArray& FileBytes(std::int32_t size) {
  static const QByteArray bytes = veltu::MatrixFileBytes(RandomMatrix(size, size), size, size);
  return bytes;
}

void BM_ParseMatrixBytes(benchmark::State& state) {
  const QByteArray& bytes = FileBytes(2000);
  for (auto _ : state) {
    veltu::MatrixTextFile file = veltu::ParseMatrixBytes(bytes);
    benchmark::DoNotOptimize(file.Rows);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseMatrixBytes)->Unit(benchmark::kMillisecond);

// The same file written on a desktop whose code page is Windows-1252: its
// corner caption is not valid UTF-8, so the whole file is decoded twice.
void BM_ParseMatrixBytesWindows1252(benchmark::State& state) {
  QByteArray bytes = FileBytes(2000);
  bytes.replace(0, 7, "Esp\xE8" "ce");
  for (auto _ : state) {
    veltu::MatrixTextFile file = veltu::ParseMatrixBytes(bytes);
    benchmark::DoNotOptimize(file.Rows);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseMatrixBytesWindows1252)->Unit(benchmark::kMillisecond);

void BM_MatrixFileBytes(benchmark::State& state) {
  const SparseArray cells = RandomMatrix(2000, 2000);
  for (auto _ : state) {
    QByteArray bytes = veltu::MatrixFileBytes(cells, 2000, 2000);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_MatrixFileBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
