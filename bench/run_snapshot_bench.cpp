// The checks a Run makes before it starts: taking the snapshot of the grid's
// cells within its dimensions, validating it and building the observed matrix
// from it. A matrix file whose first species line carries many more fields
// than the first line stores those fields beyond the last site; they must not
// slow the Run down.
#include <benchmark/benchmark.h>

#include <QString>
#include <random>

#include "RunController.h"
#include "SparseArray.h"
#include "platform/Platform.h"

namespace {

using veltu::SparseArray;

class NoMessages : public veltu::MessageBoxes {
 public:
  Answer Show(QWidget*, const QString&, const QString&, Buttons) override { return Answer::Ok; }
};

// A size x size matrix, then extraFields 0 and 1 fields more on species 1.
SparseArray GridCells(std::int32_t size, std::int32_t extraFields) {
  SparseArray cells;
  std::mt19937 random(2000);
  cells.sValue(0, 0, "Species");
  for (std::int32_t j = 1; j <= size; ++j) cells.sValue(0, j, QString("Site%1").arg(j));
  const QString one = QStringLiteral("1");
  for (std::int32_t i = 1; i <= size; ++i) {
    cells.sValue(i, 0, QString("Sp%1").arg(i));
    for (std::int32_t j = 1; j <= size; ++j)
      if (random() % 2 == 0) cells.sValue(i, j, one);
    if (i == 1) {
      for (std::int32_t j = size + 1; j <= size + extraFields; ++j)
        if (random() % 2 == 0) cells.sValue(i, j, one);
    }
  }
  return cells;
}

void BM_SnapshotValidateAndBuild(benchmark::State& state) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  const SparseArray grid = GridCells(size, static_cast<std::int32_t>(state.range(1)));
  NoMessages messages;
  for (auto _ : state) {
    SparseArray snapshot;
    snapshot.EqualsWithin(grid, size, size);
    veltu::ValidateMatrix(snapshot, messages, nullptr);
    const veltu::PresenceAbsenceMatrix observed =
        veltu::BuildPresenceAbsenceMatrix(snapshot, size, size);
    benchmark::DoNotOptimize(observed.Rows());
  }
}
BENCHMARK(BM_SnapshotValidateAndBuild)
    ->ArgNames({"size", "extra"})
    ->Args({2000, 0})
    ->Args({2000, 300000})
    ->Args({4, 0})
    ->Args({4, 300000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
