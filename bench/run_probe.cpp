// Measures a Run as its user meets it, one figure per process:
//   run_probe gaps SPECIES SITES CODE
//     EstimatePValue on a matrix with one presence per species, each at a
//     site of its own (see PermutationMatrix), with a progress display that
//     records the time between two of the engine's calls to it; prints the
//     longest gap and the whole time.
//   run_probe run SPECIES SITES CODE MATRICES [ITERATIONS [STOP]]
//     A whole Run on an all-0 matrix, "No Interactions Between Species", as the
//     program makes it; STOP > 0 ends it (Cancel) at that simulated matrix.
//     Prints the longest gap, the time and the peak resident size.
// Run it on a quiet core, e.g.  taskset -c 3 build/bench/run_probe gaps 12000 12000 2
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Kernel_Procedures.h"
#include "ProgramState.h"
#include "VeltuError.h"
#include "run_support.h"

namespace {

using namespace veltu;
using Steady = std::chrono::steady_clock;

class GapRecorder : public RunProgress {
 public:
  explicit GapRecorder(const RunSettings& settings, std::int32_t stopAt)
      : mSettings(settings), mStopAt(stopAt) {}
  void UpdateProgress() override {
    Mark();
    if (mStopAt > 0 && mSettings.ProgressCount >= mStopAt) mTag = "Cancel";
  }
  std::string Tag() const override { return mTag; }
  bool KeepResponsive() override {
    Mark();
    return mTag == "Cancel";
  }
  double LongestGap() const { return mLongest; }
  std::int64_t Calls() const { return mCalls; }

 private:
  void Mark() {
    const auto now = Steady::now();
    if (mCalls > 0) {
      const double gap = std::chrono::duration<double>(now - mLast).count();
      if (gap > mLongest) {
        mLongest = gap;
        // As it happens, for a Run ended before it is done.
        if (gap > 0.05)
          std::fprintf(stderr, "longest gap so far %.3f s, at matrix %d\n", gap,
                       mSettings.ProgressCount);
      }
    }
    mLast = now;
    ++mCalls;
  }
  const RunSettings& mSettings;
  std::int32_t mStopAt;
  std::string mTag;
  Steady::time_point mLast{};
  double mLongest = 0.0;
  std::int64_t mCalls = 0;
};

// Species i at the site given by a random permutation, the same on every
// run: its start matrices need no reduction, so a test of it is mostly its
// statistics from scratch, and even its C-Score stays within 32 bits.
PresenceAbsenceMatrix PermutationMatrix(std::int32_t species, std::int32_t sites) {
  std::vector<std::int32_t> site(static_cast<std::size_t>(sites));
  std::iota(site.begin(), site.end(), 1);
  std::shuffle(site.begin(), site.end(), std::mt19937(20261213u));
  PresenceAbsenceMatrix m(species, sites);
  // Every cell written, so that the matrix is in memory whole, as one with
  // presences throughout would be.
  for (std::int32_t i = 1; i <= species; ++i)
    for (std::int32_t k = 1; k <= sites; ++k) m(i, k) = 0;
  for (std::int32_t i = 1; i <= std::min(species, sites); ++i)
    m(i, site[static_cast<std::size_t>(i - 1)]) = 1;
  return m;
}

double PeakResidentGB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e9;
}

// The Run controller's estimate of the Run's peak, printed beside the measured one.
double EstimatedPeakGB(std::int32_t species, std::int32_t sites, std::uint8_t code) {
  return static_cast<double>(RunPeakMemory(species, sites, code).Total()) / 1e9;
}

int Usage() {
  std::fprintf(stderr,
               "usage: run_probe gaps SPECIES SITES CODE\n"
               "       run_probe run SPECIES SITES CODE MATRICES [ITERATIONS [STOP]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Usage();
  const std::string mode = argv[1];
  const auto species = static_cast<std::int32_t>(std::atoi(argv[2]));
  const auto sites = static_cast<std::int32_t>(std::atoi(argv[3]));
  const auto code = static_cast<std::uint8_t>(std::atoi(argv[4]));
  ProgramState state;
  RunSettings& s = state.Settings;
  s.NumSpecies = species;
  s.NumSites = sites;
  s.StatisticCode = code;
  s.SimulationSeed = 1;
  s.TestIterations = 10000;
  s.MatricesPerDistribution = 1;
  const auto start = Steady::now();
  auto seconds = [&] { return std::chrono::duration<double>(Steady::now() - start).count(); };
  try {
    if (mode == "gaps") {
      const PresenceAbsenceMatrix observed = PermutationMatrix(species, sites);
      state.Generator.Reset(-100);
      state.Generator.Reseed(1);
      GapRecorder progress(s, 0);
      const auto t0 = Steady::now();
      std::string outcome;
      try {
        const PValueSummary summary = EstimatePValue(state, observed, progress);
        outcome = "p " + std::to_string(summary[0]);
      } catch (const VeltuError& e) {
        outcome = "error " + std::to_string(e.Number());
      }
      const double took = std::chrono::duration<double>(Steady::now() - t0).count();
      std::printf(
          "EstimatePValue %dx%d code %d: %s, longest gap %.3f s over %lld calls, %.1f s, peak "
          "resident %.2f GB, estimate %.2f GB\n",
          species, sites, code, outcome.c_str(), progress.LongestGap(),
          static_cast<long long>(progress.Calls()), took, PeakResidentGB(),
          EstimatedPeakGB(species, sites, code));
      return 0;
    }
    if (mode != "run" || argc < 6) return Usage();
    s.MatricesPerDistribution = std::atoi(argv[5]);
    if (argc > 6) s.TestIterations = std::atoi(argv[6]);
    const std::int32_t stopAt = argc > 7 ? std::atoi(argv[7]) : 0;
    const PresenceAbsenceMatrix observed(species, sites);
    HypothesisChoices choices;
    choices.NullHypothesisCode = 1;
    GapRecorder progress(s, stopAt);
    const bench::FixedClock clock;
    try {
      const RunResults results = RunAnalysis(state, choices, observed, progress, clock);
      std::printf("run %dx%d code %d: p %.4f, ", species, sites, code, results.Summary[0]);
    } catch (const VeltuError& e) {
      if (e.Number() != kErrCancel) throw;
      std::printf("run %dx%d code %d: cancelled at matrix %d, ", species, sites, code,
                  s.ProgressCount);
    }
    std::printf("longest gap %.3f s, %.1f s, peak resident %.2f GB, estimate %.2f GB\n",
                progress.LongestGap(), seconds(), PeakResidentGB(),
                EstimatedPeakGB(species, sites, code));
  } catch (const VeltuError& e) {
    std::printf("error %lld after %.1f s, peak resident %.2f GB\n",
                static_cast<long long>(e.Number()), seconds(), PeakResidentGB());
    return 1;
  }
  return 0;
}
