#include "PValue_Function.h"

#include "NextValue_Function.h"
#include "RandomBinaryMatrix_Function.h"
#include "VeltuError.h"

namespace veltu {

PValueResult PValue(StatisticState& statistics, UniformGenerator& generator,
                    const PresenceAbsenceMatrix& observed, std::uint8_t code,
                    std::int32_t iterations) {
  // "V-Ratio" is not simulated: every statistic counts as equal.
  if (code == kVRatio) return {1.0, 0.0, static_cast<double>(iterations)};

  const std::int32_t rows = observed.Rows();
  const std::int32_t cols = observed.Cols();
  // Refused before anything is drawn: without iterations the p-value has no
  // denominator, and a chain on a single row or column could never draw its
  // second, distinct row or column.
  if (iterations < 1) RaiseError(kErrInvalidCall);
  if (iterations >= 2 && (rows < 2 || cols < 2)) RaiseError(kErrInvalidCall);

  PresenceAbsenceMatrix chain =
      RandomBinaryMatrix(generator, RowSumsOf(observed), ColSumsOf(observed), rows, cols);

  // The observed matrix first, the chain matrix second: the tables then
  // belong to the chain when it starts, which lets the steps skip the checks.
  const std::int32_t target =
      Statistic(statistics, code, observed, rows, cols, kFromScratch, 0, 0, 0, 0);
  std::int32_t s = Statistic(statistics, code, chain, rows, cols, kFromScratch, 0, 0, 0, 0);
  std::int32_t less = s < target ? 1 : 0;
  std::int32_t equal = s == target ? 1 : 0;
  for (std::int32_t k = 2; k <= iterations; ++k) {
    s = detail::SwapStep<true>(statistics, generator, chain, rows, cols, code);
    less += s < target ? 1 : 0;
    equal += s == target ? 1 : 0;
  }

  const double n = static_cast<double>(iterations);
  // The number of combinations is small where species avoid each other, so
  // its tail is the lower one; the C-Score and the checkerboards grow.
  const double p = code == kCombinations ? (static_cast<double>(less) + equal) / n
                                         : (n - static_cast<double>(less)) / n;
  return {p, static_cast<double>(less), static_cast<double>(equal)};
}

}  // namespace veltu
