// The checks a Run makes before it starts: validating the snapshot of a
// 2000 x 2000 grid and building the observed matrix from it.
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

SparseArray Snapshot(std::int32_t size) {
  SparseArray cells;
  std::mt19937 random(2000);
  cells.sValue(0, 0, "Species");
  for (std::int32_t j = 1; j <= size; ++j) cells.sValue(0, j, QString("Site%1").arg(j));
  const QString one = QStringLiteral("1");
  for (std::int32_t i = 1; i <= size; ++i) {
    cells.sValue(i, 0, QString("Sp%1").arg(i));
    for (std::int32_t j = 1; j <= size; ++j)
      if (random() % 2 == 0) cells.sValue(i, j, one);
  }
  return cells;
}

void BM_ValidateAndBuild(benchmark::State& state) {
  const SparseArray grid = Snapshot(2000);
  NoMessages messages;
  for (auto _ : state) {
    SparseArray snapshot = grid;
    veltu::ValidateMatrix(snapshot, messages, nullptr);
    const veltu::PresenceAbsenceMatrix observed = veltu::BuildPresenceAbsenceMatrix(snapshot);
    benchmark::DoNotOptimize(observed.Rows());
  }
}
BENCHMARK(BM_ValidateAndBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
