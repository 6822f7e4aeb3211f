// How much the progress window's refresh, which runs before every simulated
// matrix, adds to a Run: the same small-but-real Run headless (a progress
// display that does nothing) and with the real progress window (offscreen).
#include "Kernel_Procedures.h"
#include "ProgramState.h"
#include "frmProgress.h"
#include "run_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace veltu {
namespace {

using bench::NoProgress;

class SteadyClock : public Clock {
 public:
  double SecondsSinceMidnight() const override {
    using namespace std::chrono;
    return std::fmod(duration<double>(steady_clock::now().time_since_epoch()).count(), 86400.0);
  }
};

// 20 x 20 with a diagonal band of presences.
PresenceAbsenceMatrix Observed() {
  PresenceAbsenceMatrix matrix(20, 20);
  for (std::int32_t i = 1; i <= 20; ++i) {
    for (std::int32_t k = 1; k <= 20; ++k) {
      if ((i + k) % 3 == 0) matrix.Set(i, k, 1);
    }
  }
  return matrix;
}

// Three scenarios of 100 matrices (the default count); each matrix's test
// runs 10 x TestIterations statistics.
void Prepare(ProgramState& state, std::int32_t testIterations) {
  state.Settings = RunSettings{};
  state.Settings.NumSpecies = 20;
  state.Settings.NumSites = 20;
  state.Settings.MatricesPerDistribution = 100;
  state.Settings.TestIterations = testIterations;
  state.Settings.StatisticCode = 1;
  state.Settings.SimulationSeed = 1;
}

HypothesisChoices ThreeScenarios() {
  HypothesisChoices choices;
  choices.NullHypothesisCode = 1;
  choices.chkAIn = true;
  choices.optAIn0 = true;
  choices.chkASiEq = true;
  choices.chkASpEq = true;
  return choices;
}

double RunSeconds(ProgramState& state, RunProgress& progress, std::int32_t testIterations) {
  SteadyClock clock;
  Prepare(state, testIterations);
  const PresenceAbsenceMatrix observed = Observed();
  const auto start = std::chrono::steady_clock::now();
  RunResults results = RunAnalysis(state, ThreeScenarios(), observed, progress, clock);
  benchmark::DoNotOptimize(results);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both variants in every iteration, alternating, so drift hits both alike.
// Counters: seconds of each and the window's overhead in per cent.
void BM_RunOverhead(benchmark::State& benchState) {
  const auto testIterations = static_cast<std::int32_t>(benchState.range(0));
  ProgramState state;
  SteadyClock clock;
  double headless = 0.0;
  double windowed = 0.0;
  for (auto _ : benchState) {
    NoProgress none;
    headless += RunSeconds(state, none, testIterations);
    frmProgress window(state, clock);
    window.show();
    QCoreApplication::processEvents();
    windowed += RunSeconds(state, window, testIterations);
  }
  const double n = static_cast<double>(benchState.iterations());
  benchState.counters["headless_s"] = headless / n;
  benchState.counters["window_s"] = windowed / n;
  benchState.counters["overhead_pct"] = 100.0 * (windowed - headless) / headless;
}
// 1000 is a tenth of the default iterations, so the refresh weighs ten times
// as much as in a default Run.
BENCHMARK(BM_RunOverhead)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One refresh of the shown window, event pump included.
void BM_UpdateProgress(benchmark::State& benchState) {
  ProgramState state;
  SteadyClock clock;
  state.Settings.ScenarioCount = 36;
  state.Settings.MatricesPerDistribution = 100;
  state.Settings.StartTime = clock.SecondsSinceMidnight() - 5.0;
  frmProgress window(state, clock);
  window.show();
  QCoreApplication::processEvents();
  std::int32_t step = 0;
  for (auto _ : benchState) {
    state.Settings.ProgressCount = step % 3600 + 1;
    window.UpdateProgress();
    ++step;
  }
}
BENCHMARK(BM_UpdateProgress)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace veltu

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (std::getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
