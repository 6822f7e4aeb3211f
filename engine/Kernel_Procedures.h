#pragma once

#include "PresenceAbsenceMatrix.h"
#include "ProgramState.h"
#include "RunSettings.h"

#include <cstdint>
#include <vector>

namespace veltu {

// Error-rate simulation (first stage of a Run): seeds the generator, selects
// the scenarios from the choices and fills the table. Reads and writes the run
// settings in state.Settings; calls progress.UpdateProgress() before every
// simulated matrix and raises kErrCancel after a matrix's test when
// progress.Tag() is "Cancel".
ErrorRateTable SimulateErrorRates(ProgramState& state, const HypothesisChoices& choices,
                                  RunProgress& progress, const Clock& clock);

// P-value estimate of the observed matrix (second stage of a Run): ten p-value
// runs continuing the generator's stream, then the bootstrap interval.
PValueSummary EstimatePValue(ProgramState& state, const PresenceAbsenceMatrix& observed,
                             RunProgress& progress);

struct RunResults {
  ErrorRateTable Table;
  PValueSummary Summary{};
};

// A whole Run's engine work on one stream: SimulateErrorRates, then
// EstimatePValue. The Run controller and the benchmarks both call this.
RunResults RunAnalysis(ProgramState& state, const HypothesisChoices& choices,
                       const PresenceAbsenceMatrix& observed, RunProgress& progress,
                       const Clock& clock);

}  // namespace veltu
