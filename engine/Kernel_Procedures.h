#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "Distribution_Functions.h"
#include "PresenceAbsenceMatrix.h"
#include "ProgramState.h"
#include "RunSettings.h"
#include "UniformGenerator.h"

namespace veltu {

// A dependent species is this many times as likely to occur where its partner
// is absent as where the partner occurs (before any correction).
inline constexpr double kInteractionStrength = 2.0;
// A simulated matrix counts as a rejection when its p-value is at most this.
inline constexpr double kSignificanceLevel = 0.05;
// The value the generator is reset with at the start of every Run.
inline constexpr std::int32_t kGeneratorResetValue = -100;
// A simulated matrix's test runs this many times TestIterations statistics.
inline constexpr std::int32_t kSimulationIterationFactor = 10;
// The cancel mark that the progress display sets when the user cancels.
inline constexpr const char* kCancelMark = "Cancel";

// Error-rate simulation (first stage of a Run): seeds the generator, selects
// the scenarios from the choices and fills the table. Reads and writes the run
// settings in state.Settings; calls progress.UpdateProgress() before every
// simulated matrix and raises kErrCancel after a matrix's test when
// progress.Tag() is "Cancel".
ErrorRateTable SimulateErrorRates(ProgramState& state, const HypothesisChoices& choices,
                                  RunProgress& progress, const Clock& clock);

// Share of MatricesPerDistribution matrices drawn from the chances p (and c
// for the dependent species) whose p-value is at most 0.05.
double SimulateRejectionRate(ProgramState& state, const OccurrenceProbabilities& p,
                             const ConditionalProbabilities& c, double share,
                             RunProgress& progress);

// P-value estimate of the observed matrix (second stage of a Run): ten p-value
// runs continuing the generator's stream, then the bootstrap interval.
PValueSummary EstimatePValue(ProgramState& state, const PresenceAbsenceMatrix& observed,
                             RunProgress& progress);

// 95% percentile bootstrap interval of the mean of values[0 .. n-1]: 1000
// resample means of n draws each, the 25th and the 975th of them sorted.
// Returns (low end, high end).
std::array<double, 2> BootstrapInterval(UniformGenerator& generator, std::span<const double> values,
                                        std::int32_t n);

// Sorts list[lo .. hi] ascending in place (positions counted from 0).
void QuickSort(std::span<double> list, std::int32_t lo, std::int32_t hi);

// Chances of each dependent (even-numbered) species given its partner, the
// species just before it, over settings.NumSpecies x settings.NumSites.
ConditionalProbabilities BuildInteractionProbabilities(const RunSettings& settings,
                                                       const OccurrenceProbabilities& p,
                                                       double strength);

// Whether the null hypothesis (NullHypothesisCode) holds for the pattern p.
bool NullHoldsForDistribution(const RunSettings& settings, std::int32_t nullHypothesisCode,
                              const OccurrenceProbabilities& p);

// The even species up to this number depend on their partner when the given
// share of species interacts: floor(numSpecies x share).
std::int32_t LastDependentSpecies(std::int32_t numSpecies, double share);

// Whether the null hypothesis holds for the ProportionLevel's share of
// interacting species among settings.NumSpecies: "No Interactions Between
// Species" holds exactly where no species is dependent.
bool NullHoldsForProportion(const RunSettings& settings, std::int32_t nullHypothesisCode,
                            std::int32_t proportionLevel);

struct RunResults {
  ErrorRateTable Table;
  PValueSummary Summary{};
};

// The memory a Run of a species x sites matrix with statistic `code` holds at
// its peak, which comes in the error-rate stage, in bytes, by what holds it.
// The C-Score's and the checkerboards' tables grow with species x species,
// the combinations' with sites x sites, the rest with the cells.
struct RunMemory {
  std::uint64_t Matrices = 0;   // the observed, the simulated and the chain's matrices
  std::uint64_t Tables = 0;     // the statistic's tables
  std::uint64_t BitSets = 0;    // the packed sets of a count from scratch, or the chain's
  std::uint64_t Scenarios = 0;  // a scenario's chances
  std::uint64_t Total() const { return Matrices + Tables + BitSets + Scenarios; }
};
RunMemory RunPeakMemory(std::int32_t species, std::int32_t sites, std::uint8_t code);

namespace detail {

// Draws every cell of x anew, species by species and site by site, one number
// per cell: even species up to lastDependent from c given their partner's cell
// just drawn, every other species from p. x gives the bounds, which p and c
// must cover. Yields to progress (when given) between slices of species.
void DrawScenarioMatrix(UniformGenerator& generator, const OccurrenceProbabilities& p,
                        const ConditionalProbabilities& c, std::int32_t lastDependent,
                        PresenceAbsenceMatrix& x, RunProgress* progress = nullptr);

}  // namespace detail

// A whole Run's engine work on one stream: SimulateErrorRates, then
// EstimatePValue. The Run controller and the benchmarks both call this.
RunResults RunAnalysis(ProgramState& state, const HypothesisChoices& choices,
                       const PresenceAbsenceMatrix& observed, RunProgress& progress,
                       const Clock& clock);

}  // namespace veltu
