#pragma once

#include "RunSettings.h"

#include <QString>

#include <cstdint>

namespace veltu {

class frmProgress;

// The total steps of a Run: one per simulated matrix and one for the p-value
// stage, ScenarioCount x MatricesPerDistribution + 1 (32-bit, overflow error).
std::int32_t ProgressTotal(const RunSettings& settings);

// Seconds left at step done of total, from the clock's seconds since midnight
// (taken in single precision) and the Run's StartTime. A Run that has passed
// midnight counts the day it crossed.
double EstimateSecondsRemaining(double now, double startTime, std::int32_t total,
                                std::int32_t done);

// "1hr 3min Remaining", "2min Remaining", "45s Remaining": minutes rounded up,
// seconds only below 59.5 s.
QString TimeRemainingText(double seconds);

// "Veltu Progress... 37%": done x 100 / total, halves to the even neighbour.
QString ProgressCaption(std::int32_t done, std::int32_t total);

// "Simulation: 37 of 3601".
QString ProgressStatusText(std::int32_t done, std::int32_t total);

// The bar cannot show more steps than its scale holds: a count beyond the
// scale width comes back as that width rounded to a whole number.
std::int32_t ClampToScale(std::int32_t progressCount, float scaleWidth);

// Redraws the progress window from the run settings (lowering ProgressCount to
// the bar's scale where needed) and lets pending window events run once. Once
// Cancel has been clicked the time line keeps "Ending Simulation...".
void UpdateProgress(frmProgress& window, RunSettings& settings, double now);

}  // namespace veltu
