#pragma once

// What the whole-Run benchmarks share: a progress display that shows nothing,
// a clock that stands still, and the default Run's settings.
#include <cstdint>
#include <string>

#include "Kernel_Procedures.h"
#include "ProgramState.h"

namespace veltu::bench {

class NoProgress : public RunProgress {
 public:
  void UpdateProgress() override {}
  std::string Tag() const override { return {}; }
};

class FixedClock : public Clock {
 public:
  double SecondsSinceMidnight() const override { return 0.0; }
};

// A default Run of `observed` with statistic `code`: no null hypothesis and
// no assumption, 100 matrices per distribution, 10 x 10000 statistics per test.
inline RunResults DefaultRun(ProgramState& state, const PresenceAbsenceMatrix& observed,
                             std::uint8_t code) {
  RunSettings& s = state.Settings;
  s.NumSpecies = observed.Rows();
  s.NumSites = observed.Cols();
  s.MatricesPerDistribution = 100;
  s.TestIterations = 10000;
  s.SimulationSeed = 1;
  s.StatisticCode = code;
  s.ProgressCount = 0;
  NoProgress progress;
  const FixedClock clock;
  return RunAnalysis(state, HypothesisChoices{}, observed, progress, clock);
}

}  // namespace veltu::bench
